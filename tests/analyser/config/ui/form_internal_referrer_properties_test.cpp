// The Internal Referrer Settings dialog, off screen: filling, the enabling rule, OK and Cancel.
#include "analyser/ui/config/form_internal_referrer_properties.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "analyser/config/cls_internal_referrer.h"
#include "tests/analyser/widgets/qt_app.h"

namespace {

// Drives the settings form against a ClsInternalReferrer that lives on the test's stack. A test
// points InternalReferrer at it, calls Init to fill the fields, changes them through the widgets
// and presses a button or key. Result then tells how the form stands (0 still open, 1 OK, 2
// cancelled), and the referrer shows what was stored. The referrer is declared before the form, so
// it outlives the form that holds its address.
class InternalReferrerDialog : public ::testing::Test {
protected:
    // Qt widgets can only be built once a QApplication exists, so this runs before a test body
    // creates its form.
    void SetUp() override { qt_test::App(); }
};

TEST_F(InternalReferrerDialog, InitShowsTheValuesAndAutoCalcGreysTheFields) {
    ClsInternalReferrer referrer;
    referrer.SetHostName("example.com");
    referrer.SetUri("/~site/");
    FormInternalReferrerProperties form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Internal Referrer Settings"));
    form.InternalReferrer = &referrer;
    form.Init();
    // The test never sets AutoCalc, so the tick comes from the default of a new
    // ClsInternalReferrer.
    EXPECT_TRUE(form.CheckAutoCalc()->isChecked());
    EXPECT_EQ(form.EditHostName()->text(), QStringLiteral("example.com"));
    EXPECT_EQ(form.EditUri()->text(), QStringLiteral("/~site/"));
    EXPECT_FALSE(form.EditHostName()->isEnabled());
    EXPECT_FALSE(form.EditUri()->isEnabled());
    QTest::mouseClick(form.CheckAutoCalc(), Qt::LeftButton);
    EXPECT_TRUE(form.EditHostName()->isEnabled());
    EXPECT_TRUE(form.EditUri()->isEnabled());
    QTest::mouseClick(form.CheckAutoCalc(), Qt::LeftButton);
    EXPECT_FALSE(form.EditHostName()->isEnabled());

    // The second click left the box ticked, so an unticked box after this Init shows that the same
    // form is filled afresh from the referrer.
    referrer.AutoCalc = false;
    form.Init();
    EXPECT_FALSE(form.CheckAutoCalc()->isChecked());
    EXPECT_TRUE(form.EditUri()->isEnabled());
}

TEST_F(InternalReferrerDialog, OkTakesTheHostInLowerCaseAndThePathTrimmed) {
    ClsInternalReferrer referrer;
    FormInternalReferrerProperties form;
    form.InternalReferrer = &referrer;
    form.Init();
    form.CheckAutoCalc()->setChecked(false);
    form.EditHostName()->setText(QStringLiteral("  WWW.Example.com "));
    form.EditUri()->setText(QStringLiteral(" /Shop/ "));
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    EXPECT_EQ(form.Result(), 1);
    EXPECT_FALSE(referrer.AutoCalc);
    // The host is trimmed and lower-cased, while the path is only trimmed: " /Shop/ " keeps its
    // capital S.
    EXPECT_EQ(referrer.HostName(), "www.example.com");
    EXPECT_EQ(referrer.Uri(), "/Shop/");
}

TEST_F(InternalReferrerDialog, TickingAutoCalcAgainKeepsTheValuesShown) {
    ClsInternalReferrer referrer;
    referrer.AutoCalc = false;
    referrer.SetHostName("typed.example");
    FormInternalReferrerProperties form;
    form.InternalReferrer = &referrer;
    form.Init();
    form.CheckAutoCalc()->setChecked(true);
    // The fields are greyed at this point, yet OK must still store the text they show.
    QTest::mouseClick(form.ButOK(), Qt::LeftButton);
    EXPECT_TRUE(referrer.AutoCalc);
    EXPECT_EQ(referrer.HostName(), "typed.example");
}

TEST_F(InternalReferrerDialog, CancelEscapeAndTheCloseBoxChangeNothing) {
    ClsInternalReferrer referrer;
    referrer.SetHostName("example.com");
    FormInternalReferrerProperties form;
    form.InternalReferrer = &referrer;
    form.Init();
    form.show();
    form.CheckAutoCalc()->setChecked(false);
    form.EditHostName()->setText(QStringLiteral("changed.example"));
    // A QCloseEvent starts out accepted, so finding it not accepted below proves that the form
    // itself ignored the close.
    QCloseEvent close;
    QApplication::sendEvent(&form, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Result(), 0);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.Result(), 2);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(referrer.AutoCalc);
    EXPECT_EQ(referrer.HostName(), "example.com");
    // The first form already holds result 2 from Escape, so the Cancel button needs a fresh form
    // to prove anything.
    FormInternalReferrerProperties cancelled;
    cancelled.InternalReferrer = &referrer;
    cancelled.Init();
    QTest::mouseClick(cancelled.ButCancel(), Qt::LeftButton);
    EXPECT_EQ(cancelled.Result(), 2);
}

TEST_F(InternalReferrerDialog, ControlsCarryTheirNamesAndTexts) {
    FormInternalReferrerProperties form;
    EXPECT_EQ(form.objectName(), QStringLiteral("FormInternalReferrerProperties"));
    for (const char* name :
         {"CheckAutoCalc", "EditHostName", "EditUri", "ButOK", "ButCancel", "ButHelp"})
        EXPECT_NE(form.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form.CheckAutoCalc()->text(),
              QStringLiteral("&Automatically calculate internal referrer values"));
    EXPECT_TRUE(form.ButOK()->isDefault());
    QStringList labels;
    for (const QLabel* label : form.findChildren<QLabel*>()) labels << label->text();
    // Joining the labels lets the check pass whichever label holds a text.
    const QString all = labels.join(QLatin1Char('|'));
    for (const char* text : {"&Web server base name:", "&Initial path:", "Example:  /~mysite/",
                             "(ie, an internal referrer)"})
        EXPECT_TRUE(all.contains(QString::fromLatin1(text))) << text;
    FormInternalReferrerProperties nothing;
    nothing.Init();  // without a referrer it shows empty fields
    // InternalReferrer was never set, so OK has nowhere to store the fields and must still end
    // with 1.
    QTest::mouseClick(nothing.ButOK(), Qt::LeftButton);
    EXPECT_EQ(nothing.Result(), 1);
}

}  // namespace
