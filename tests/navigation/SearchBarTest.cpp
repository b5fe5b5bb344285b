/*
 * Typed words become a search address through a site record, and a search bar with an edit field
 * and a site menu opens that address. The first tests check address building and record parsing as
 * plain functions. The fixture then runs the bar in a temporary home and catches each launch
 * request in a list. The sites file and the saved index must be written before the bar is
 * constructed, because it takes both up at that point.
 */
#include "navigation/ISearch.h"
#include "navigation/SearchSites.h"
#include "platform/Launch.h"
#include "platform/ProfileFile.h"
#include "tests/support/TestSupport.h"
#include "core/Useful_R.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QUrl>

namespace {

TEST(SearchSites, AddressKeepsTypedWordsInsideTheQuery) {
  // The order is plain prefix, Shift prefix, plain suffix, Shift suffix, plain joiner, Shift
  // joiner. The Shift suffix is empty here, so the Shift address ends with the last word.
  const TSiteItem site{"https://s.example/?q=", "https://s.example/?any=", "&ie=UTF-8", "", "+AND+", "+OR+"};
  struct Case {
    const char* typed;
    bool shift;
    const char* address;
  } cases[] = {
      {"kivo viewer", false, "https://s.example/?q=kivo+AND+viewer&ie=UTF-8"},
      {"kivo viewer", true, "https://s.example/?any=kivo+OR+viewer"},
      {"  a  b ", false, "https://s.example/?q=a+AND++AND+b&ie=UTF-8"},  // two blanks, two joiners
      {"画像", false, "https://s.example/?q=%E7%94%BB%E5%83%8F&ie=UTF-8"},
      {"ｶﾅ", false, "https://s.example/?q=%EF%BD%B6%EF%BE%85&ie=UTF-8"},
      // Nothing typed can add a key, end the query or cut the address.
      {"a&q2=x#top", false, "https://s.example/?q=a%26q2%3Dx%23top&ie=UTF-8"},
      {"100% c++ a/b?", false, "https://s.example/?q=100%25+AND+c%2B%2B+AND+a%2Fb%3F&ie=UTF-8"},
      {"   ", false, ""},
  };
  // Outer blanks are trimmed, but each inner blank becomes a joiner: "  a  b " gives a+AND++AND+b.
  // Words are percent-encoded as UTF-8, while prefix, joiner and suffix go in unchanged.
  for (const Case& c : cases)
    EXPECT_EQ(TSearchSites::Address(site, QString::fromUtf8(c.typed), c.shift), QByteArray(c.address)) << c.typed;

  // No address results when prefix and suffix are both empty, or when the joiner is empty, even
  // for a single word that needs no joining. A suffix alone is enough.
  EXPECT_TRUE(TSearchSites::Address({"", "", "", "", "+", "+"}, QStringLiteral("x"), false).isEmpty());
  EXPECT_TRUE(TSearchSites::Address({"p", "p", "", "", "", "+"}, QStringLiteral("x"), false).isEmpty());
  EXPECT_EQ(TSearchSites::Address({"", "", "s", "", "+", "+"}, QStringLiteral("x"), false), QByteArray("xs"));
}

TEST(SearchSites, ReadsWholeRecordsOnlyUpToTwenty) {
  QByteArray seventeen;
  for (int i = 0; i < 17; ++i)
    seventeen += "line" + QByteArray::number(i) + "\r\n";
  // A record takes eight lines, so 17 lines make two records and the last line is dropped. The
  // second record covers line8 to line14 and one more: the name is its first line, the Shift
  // joiner its seventh.
  const std::vector<TSearchSite> two = TSearchSites::Parse(seventeen);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].Name, QStringLiteral("line8"));
  EXPECT_EQ(two[1].Item.ShiftJoiner, QByteArray("line14"));

  QByteArray many;
  for (int i = 0; i < 25 * 8; ++i)
    many += "x\n";
  EXPECT_EQ(TSearchSites::Parse(many).size(), 20u);
  EXPECT_TRUE(TSearchSites::Parse("a\r\nb\r\n").empty());

  const std::vector<TSearchSite> builtIn = TSearchSites::Parse(TSearchSites::BuiltInData());
  ASSERT_EQ(builtIn.size(), 8u);
  EXPECT_EQ(builtIn[4].Name, QStringLiteral("Excite"));
  EXPECT_EQ(builtIn[6].Name, QStringLiteral("フレッシュアイ"));
  EXPECT_EQ(builtIn[6].Item.Joiner, QByteArray("+%26+"));
  for (const TSearchSite& site : builtIn)
    EXPECT_TRUE(site.Item.Prefix.startsWith("https://")) << site.Name.toStdString();
}

class SearchBarTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The lambda captures this fixture, so TearDown has to take it out again before the fixture is
    // destroyed.
    Launch::SetInterceptor([this](const LaunchRequest& request) {
      opened.append(request.target);
      return true;
    });
  }
  void TearDown() override { Launch::SetInterceptor(nullptr); }

  TestSupport::TempHome home;
  QStringList opened;
};

TEST_F(SearchBarTest, EnterOpensTheCheckedSiteAndShiftItsSecondVariant) {
  ASSERT_TRUE(TSearchSites::WriteBuiltIn());  // what "/CR_ISEARCH" writes, read back
  ProfileFile(GetIniPath()).WriteInteger(QStringLiteral("ISearch"), QStringLiteral("Index"), 4);
  {
    // The parent owns the bar, so both are gone at the end of this block, before the ini file is
    // read for the saved index.
    QWidget parent;
    auto* bar = new TISearchBar(&parent);
    ASSERT_EQ(bar->Menu->actions().size(), 8);
    EXPECT_EQ(bar->ItemIndex(), 4);
    QTest::keyClicks(bar->Edit, QStringLiteral("a b"));
    QTest::keyClick(bar->Edit, Qt::Key_Return);
    QTest::keyClick(bar->Edit, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(bar->Edit, Qt::Key_End);  // Shift is up again
    bar->Menu->actions().at(0)->trigger();    // choosing a site searches at once
    // Three searches: Return, Shift+Return and the menu choice. The last one must use the plain
    // variant of site 0, although Shift was held for the one before.
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(QUrl(opened[0]).query(), QStringLiteral("q=a+AND+b"));
    EXPECT_TRUE(opened[1].endsWith(QStringLiteral("a+OR+b")));
    EXPECT_TRUE(opened[2].startsWith(QStringLiteral("https://www.google.com/search?q=a+b")));
    EXPECT_EQ(bar->ItemIndex(), 0);
  }
  // The default of -9 cannot be mistaken for a stored index of 0.
  EXPECT_EQ(ProfileFile(GetIniPath()).ReadInteger(QStringLiteral("ISearch"), QStringLiteral("Index"), -9), 0);
}

TEST_F(SearchBarTest, AnIndexPastTheSitesAndAShortFileLeaveTheFirstSite) {
  QFile file(TSearchSites::DataPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Eight lines make the site "One"; "Two" has only two lines and is therefore no record.
  file.write("One\r\nhttps://one/?q=\r\nhttps://one/?q=\r\n\r\n\r\n+\r\n+\r\n\r\nTwo\r\nhttps://two/\r\n");
  file.close();
  ProfileFile(GetIniPath()).WriteInteger(QStringLiteral("ISearch"), QStringLiteral("Index"), 12);
  QWidget parent;
  auto* bar = new TISearchBar(&parent);
  ASSERT_EQ(bar->Menu->actions().size(), 1);
  EXPECT_EQ(bar->ItemIndex(), 0);
  QTest::keyClick(bar->Edit, Qt::Key_Return);  // nothing typed
  EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
