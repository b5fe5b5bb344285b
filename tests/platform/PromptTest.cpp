#include "platform/Prompt.h"
#include "platform/QtTranslations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// Without a responder the real message box comes up; it is answered the
// way a user answers it, by clicking a button.
TEST(Prompt, AQuestionCarriesTheApplicationTitleAndJapaneseButtons) {
  ASSERT_TRUE(QtTranslations::InstallJapanese());
  Prompt::SetApplicationTitle(QStringLiteral("Kivo - 写真"));
  QString title;
  QStringList buttons;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }));
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    title = box->windowTitle();
    for (QAbstractButton* button : box->buttons())
      buttons.append(button->text());
    QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
  });
  EXPECT_FALSE(Prompt::AskYesNo(QStringLiteral("「a.txt」を完全に削除しますか？")));
  EXPECT_EQ(title.toStdString(), "Kivo - 写真");
  buttons.sort();
  EXPECT_EQ(buttons.join(QLatin1Char(' ')).toStdString(), "いいえ(&N) はい(&Y)");
  Prompt::SetApplicationTitle(QStringLiteral("Kivo"));
}
