/*
 * Checks which paths an address box offers for a typed text, and how its keys use that list.
 * Candidates is first called directly with a text, a flag for files and a list of drives. The
 * other tests drive a TShComboBox by keys and compare its text, items and signal. They all run
 * against a small folder tree that is built anew in a temporary directory for each test.
 */
#include "navigation/AddressCompletion.h"
#include "navigation/ShComboBox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class AddressCompletionTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = dir.path();
    // The names differ in case and share beginnings on purpose: "pro" has to find both program and
    // Projects, and also the file profile when files are wanted.
    for (const char* folder : {"program", "Projects", "readme", "zeta"})
      QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder));
    QDir().mkpath(root + QStringLiteral("/program/sub"));
    QFile file(root + QStringLiteral("/profile"));
    file.open(QIODevice::WriteOnly);
  }
  // Keeps the order of the names, so comparing with it checks the sorting as well as the content.
  QStringList In(std::initializer_list<const char*> names) const {
    QStringList paths;
    for (const char* name : names)
      paths.append(root + QLatin1Char('/') + QLatin1String(name));
    return paths;
  }
  QTemporaryDir dir;
  QString root;
  // A fixed list, so results do not depend on what is mounted on the machine.
  const QStringList drives{QStringLiteral("/"), QStringLiteral("/media/usb")};
};

TEST_F(AddressCompletionTest, OffersWhatCompletesTheTypedText) {
  // One character or none offers the drives, while "abc" offers nothing. After a "/" the rest is
  // matched without regard to case. Files follow the folders: profile comes last although it sorts
  // before program.
  struct Case {
    QString text;
    bool showFile;
    QStringList expected;
  } cases[] = {
      {QStringLiteral("c"), false, drives},
      {QString(), false, drives},
      {QStringLiteral("abc"), false, {}},
      {root + QStringLiteral("/pro"), false, In({"program", "Projects"})},
      {root + QStringLiteral("/pro"), true, In({"program", "Projects", "profile"})},
      {root + QStringLiteral("/"), false, In({"program", "Projects", "readme", "zeta"})},
      {root, false, {}},  // an existing folder without its "/"
      {root + QStringLiteral("/program/"), false, In({"program/sub"})},
      {root + QStringLiteral("/missing/x"), false, {}},
  };
  // EXPECT lets the remaining cases run after a failure, and the printed text tells which one
  // failed.
  for (const Case& c : cases)
    EXPECT_EQ(AddressCompletion::Candidates(c.text, c.showFile, drives), c.expected) << c.text.toStdString();
}

TEST_F(AddressCompletionTest, RightAtTheEndStepsIntoTheFolderAndEnterReportsOnlyWhatExists) {
  TShComboBox box;
  box.DriveList = drives;
  QSignalSpy entered(&box, &TShComboBox::OnExecEnter);
  box.SetText(root + QStringLiteral("/program"));
  // Right completes the folder only when there is nothing left to move over, so the cursor is put
  // behind the last character.
  box.lineEdit()->setCursorPosition(static_cast<int>(box.Text().size()));
  QTest::keyClick(&box, Qt::Key_Right);
  EXPECT_EQ(box.Text(), root + QStringLiteral("/program/"));
  EXPECT_EQ(box.Items(), In({"program/sub"}));

  QTest::keyClick(&box, Qt::Key_Return);
  ASSERT_EQ(entered.size(), 1);
  EXPECT_EQ(entered[0][0].toString(), root + QStringLiteral("/program/"));
  box.SetText(root + QStringLiteral("/profile"));
  QTest::keyClick(&box, Qt::Key_Return);
  box.SetText(root + QStringLiteral("/nothing"));
  QTest::keyClick(&box, Qt::Key_Return);
  // Three Enters but two signals: the folder and the file exist, "/nothing" does not.
  ASSERT_EQ(entered.size(), 2);
  EXPECT_EQ(entered[1][0].toString(), root + QStringLiteral("/profile"));
}

TEST_F(AddressCompletionTest, TypingRebuildsTheListWithoutDisturbingTheText) {
  TShComboBox box;
  box.DriveList = drives;
  box.SetText(QString());
  // The list is rebuilt while the path is still being typed. If a rebuild changed the text or
  // moved the cursor, the following characters would land in the wrong place.
  QTest::keyClicks(box.lineEdit(), root + QStringLiteral("/re"));
  EXPECT_EQ(box.Text(), root + QStringLiteral("/re"));
  EXPECT_EQ(box.Items(), In({"readme"}));
  EXPECT_EQ(box.lineEdit()->cursorPosition(), box.Text().size());
}

// Keys sent to no widget go where the application sends a user's keys: to
// an open popup first, else to the focused control.
QWidget* const kFocused = nullptr;

TEST_F(AddressCompletionTest, TypedKeysStayInTheEditWhileTheListIsOpen) {
  QWidget window;
  auto* box = new TShComboBox(&window);
  box->DriveList = drives;
  // Sets the folder that the second Escape at the end brings back.
  box->SetPath(root);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  box->setFocus();
  // With everything selected, the first key replaces the old path instead of adding to it.
  box->lineEdit()->selectAll();

  QTest::keyClicks(kFocused, root + QStringLiteral("/pr"));
  EXPECT_EQ(box->Text(), root + QStringLiteral("/pr"));
  EXPECT_TRUE(box->CandidatesShown());
  EXPECT_EQ(box->Items(), In({"program", "Projects"}));
  EXPECT_TRUE(box->hasFocus());

  // Two Backspaces take away "pr" and leave the "/", so typing "re" searches the same folder
  // again.
  QTest::keyClick(kFocused, Qt::Key_Backspace);
  QTest::keyClick(kFocused, Qt::Key_Backspace);
  QTest::keyClicks(kFocused, QStringLiteral("re"));
  EXPECT_EQ(box->Text(), root + QStringLiteral("/re"));
  EXPECT_EQ(box->Items(), In({"readme"}));

  // Down picks the candidate, Enter puts it into the edit, Right steps in.
  QTest::keyClick(kFocused, Qt::Key_Down);
  QTest::keyClick(kFocused, Qt::Key_Return);
  EXPECT_EQ(box->Text(), root + QStringLiteral("/readme"));
  EXPECT_FALSE(box->CandidatesShown());
  QTest::keyClick(kFocused, Qt::Key_Right);
  EXPECT_EQ(box->Text(), root + QStringLiteral("/readme/"));
  // Shows that the cursor is behind the new "/" after stepping in.
  QTest::keyClicks(kFocused, QStringLiteral("x"));
  EXPECT_EQ(box->Text(), root + QStringLiteral("/readme/x"));

  // The first Escape closes the list, the second shows the folder again.
  box->SetText(root + QStringLiteral("/p"));
  // SetText alone is not relied on to open the list; the typed "r" does that and makes the text
  // "/pr".
  QTest::keyClicks(kFocused, QStringLiteral("r"));
  ASSERT_TRUE(box->CandidatesShown());
  QTest::keyClick(kFocused, Qt::Key_Escape);
  EXPECT_FALSE(box->CandidatesShown());
  EXPECT_EQ(box->Text(), root + QStringLiteral("/pr"));
  QTest::keyClick(kFocused, Qt::Key_Escape);
  EXPECT_EQ(box->Text(), root);
  EXPECT_TRUE(box->hasFocus());
}
