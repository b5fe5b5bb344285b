/*
 * Checks the editable byte document behind the hex view against plain byte arrays. The first test
 * makes hundreds of random edits to a document and a simple model alike, compares them after each
 * step, streams the result out and then undoes everything. The second searches snapshots for
 * patterns near chunk ends, bounds and typed bytes.
 */
#include "platform/widgets/HexDocument.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes) {
  const QString path = dir.filePath("data.bin");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

}  // namespace

TEST(HexDocument, EditsAndUndoMatchAPlainCopy) {
  QTemporaryDir dir;
  QByteArray original(5000, '\0');
  for (int i = 0; i < original.size(); ++i)
    original[i] = char(i * 7);
  HexDocument doc;
  ASSERT_TRUE(doc.Load(WriteFile(dir, original)));
  // The fixed seed repeats the same edits on each run, so a failing step number can be reproduced.
  QRandomGenerator random(42);
  // Holds the original followed by the state after each edit, so its last entry is what the
  // document should hold now.
  std::vector<QByteArray> history{original};
  QByteArray model = original;
  for (int step = 0; step < 300; ++step) {
    const qint64 offset = random.bounded(int(model.size()));
    const QByteArray bytes(1 + random.bounded(20), char('A' + step % 26));
    switch (random.bounded(3)) {
      case 0:
        doc.Replace(offset, bytes);
        // Replace overwrites and does not grow the data, so the model cuts the bytes at the end:
        // 20 bytes at offset 95 of 100 change five.
        model.replace(offset, std::min<qint64>(bytes.size(), model.size() - offset), bytes.left(model.size() - offset));
        break;
      case 1:
        doc.Insert(offset, bytes);
        model.insert(offset, bytes);
        break;
      default:
        doc.Remove(offset, bytes.size());
        model.remove(offset, bytes.size());
        break;
    }
    history.push_back(model);
    ASSERT_EQ(doc.Size(), model.size()) << step;
    ASSERT_EQ(doc.Read(0, doc.Size()), model) << step;
  }
  QByteArray out;
  ASSERT_TRUE(doc.Data().WriteTo([&out](const QByteArray& chunk) {
    out += chunk;
    return true;
  }));
  EXPECT_EQ(out, model);
  while (doc.CanUndo()) {
    doc.Undo();
    // One undo has to take back exactly one edit; otherwise the two histories drift apart here.
    history.pop_back();
    ASSERT_EQ(doc.Read(0, doc.Size()), history.back());
  }
  EXPECT_EQ(doc.Read(0, doc.Size()), original);
  EXPECT_FALSE(doc.Modified());
}

TEST(HexDocument, FindAcrossChunksWithBoundsAndCase) {
  QTemporaryDir dir;
  QByteArray data(3 << 20, 'x');
  const qint64 boundary = 1 << 20;
  data.replace(boundary - 2, 4, "NeEd");  // crosses the first chunk's end
  data.replace(data.size() - 4, 4, "need");
  HexDocument doc;
  ASSERT_TRUE(doc.Load(WriteFile(dir, data)));
  const HexSnapshot& s = doc.Data();
  EXPECT_EQ(s.Find("NeEd", 0, s.Size() - 1, false), boundary - 2);
  EXPECT_EQ(s.Find("need", 0, s.Size() - 1, false), data.size() - 4);
  EXPECT_EQ(s.Find("NEED", 0, s.Size() - 1, true), boundary - 2);
  // Starting one byte after the first match skips it, so the search goes on to the one at the end.
  EXPECT_EQ(s.Find("NEED", boundary - 1, s.Size() - 1, true), data.size() - 4);
  // The whole pattern must fit before the end bound.
  EXPECT_EQ(s.Find("need", data.size() - 4, data.size() - 2, false), -1);
  EXPECT_EQ(s.Find("need", data.size() - 4, data.size() - 1, false), data.size() - 4);
  EXPECT_EQ(s.Find("needle", data.size() - 4, data.size() - 1, false), -1);
  std::atomic<bool> cancel{true};
  // A cancelled search gives the same -1 as one without a hit.
  EXPECT_EQ(s.Find("need", 0, s.Size() - 1, false, &cancel), -1);

  // Typed bytes are searched like the file's own.
  doc.Insert(10, "needle");
  EXPECT_EQ(doc.Snapshot()->Find("eedl", 0, doc.Size() - 1, false), 11);
}
