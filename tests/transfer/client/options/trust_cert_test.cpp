// The trust lists, the own-certificate wizard and the certificate details window, off screen.
// The library runs without a user here: error boxes become log lines.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWizard>

#include <openssl/pem.h>

#include <filesystem>
#include <fstream>

#include "core/kt_informer.h"
#include "core/kt_trust.h"
#include "fake_store.h"
#include "log_capture.h"
#include "qt_app.h"
#include "transfer/client/options/ui/cert_add.h"
#include "transfer/client/options/ui/cert_info_wnd.h"
#include "transfer/client/options/ui/dlg_trust.h"

namespace trust_cert_test {

using namespace tarvex;
using options_test::FakeStore;

// Each test gets a fresh fixture, so removals, the save counter and the failing-save switch of one
// test do not reach the next. The three entries go in as zeta, alpha, mid, which is not
// alphabetical order, so rows in sorted order cannot simply follow the order of insertion.
class OptionsTrustDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is constructed, so this comes
        // before any dialog.
        qt_test::App();
        // Without this the question behind the remove-all button would wait for an answer that
        // nobody gives.
        KT_Informer::set_interactive(false);
        store_.Put(7, u"zeta.example:990", u"zeta", u"Zeta CA");
        store_.Put(3, u"alpha.example:21", u"alpha", u"Alpha CA");
        store_.Put(5, u"mid.example:21", u"mid", u"Mid CA");
    }
    // The dialogs work on this object directly and are locals of the test bodies, so the store
    // outlives them.
    FakeStore store_;
};

TEST_F(OptionsTrustDialog, ListsSortedRowsAndRemovesOnlyOnOk) {
    // The host column is always there and each non-empty heading adds one: two headings give three
    // columns here, while the empty second heading of the public key list gives two.
    CDlgTrust dialog(CDlgTrust::Kind::Certificates, store_, QStringLiteral("Common name"),
                     QStringLiteral("Issuer"));
    QTreeWidget* list = dialog.list();
    // These two checks are assertions because topLevelItem() returns null for a missing row, and
    // the lines below dereference it.
    ASSERT_EQ(list->columnCount(), 3);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("alpha.example:21"));
    EXPECT_EQ(list->topLevelItem(2)->text(2), QStringLiteral("Zeta CA"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Trusted Certificates"));
    EXPECT_FALSE(dialog.remove_button()->isEnabled());
    EXPECT_TRUE(dialog.remove_all_button()->isEnabled());

    list->topLevelItem(1)->setSelected(true);  // mid, id 5
    // The order matters: click() does nothing on a disabled button, so the selection has to enable
    // it first.
    EXPECT_TRUE(dialog.remove_button()->isEnabled());
    dialog.remove_button()->click();
    EXPECT_EQ(list->topLevelItemCount(), 2);
    // Removal has two stages. The button takes the row out of the list and queues its id; the
    // store still holds all three entries until accept() works through the queue.
    EXPECT_EQ(store_.entries(), 3u);  // nothing removed before OK
    ASSERT_EQ(dialog.ids_to_delete().size(), 1u);
    EXPECT_EQ(dialog.ids_to_delete()[0], 5u);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(store_.entries(), 2u);
    // One save covers the whole accept.
    EXPECT_EQ(store_.saves, 1);
}

TEST_F(OptionsTrustDialog, CancelKeepsTheStoreAndRemoveAllEmptiesIt) {
    {
        // The first dialog sits in its own scope, so it is destroyed before the second one opens
        // on the same store.
        CDlgTrust dialog(CDlgTrust::Kind::PublicKeys, store_, QStringLiteral("Fingerprint"),
                         QString());
        EXPECT_EQ(dialog.list()->columnCount(), 2);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Trusted Public Keys"));
        dialog.remove_all_button()->click();  // unattended: the question answers Yes
        EXPECT_EQ(dialog.list()->topLevelItemCount(), 0);
        EXPECT_FALSE(dialog.remove_all_button()->isEnabled());
        // Rejecting drops the queued ids: three rows were removed from the list, yet the store
        // keeps three entries and is not saved at all.
        dialog.reject();
    }
    EXPECT_EQ(store_.entries(), 3u);
    EXPECT_EQ(store_.saves, 0);
    CDlgTrust dialog(CDlgTrust::Kind::PublicKeys, store_, QStringLiteral("Fingerprint"), QString());
    // The second dialog has filled its list from the untouched store, so there is again something
    // to remove. The same click followed by OK now empties the store.
    dialog.remove_all_button()->click();
    dialog.accept();
    EXPECT_EQ(store_.entries(), 0u);
}

TEST_F(OptionsTrustDialog, AFailedSaveIsReported) {
    LogCapture log(KT_LOG_ERROR);
    // The fake store now refuses to save, which drives accept() into its error path. The message
    // lands in the log captured above because the informer is not interactive.
    store_.save_ok = false;
    CDlgTrust dialog(CDlgTrust::Kind::Certificates, store_, QStringLiteral("Common name"),
                     QStringLiteral("Issuer"));
    dialog.list()->topLevelItem(0)->setSelected(true);
    dialog.OnRemove();
    dialog.accept();
    // A failed save does not roll the removal back: 3 entries less the selected one leaves 2.
    EXPECT_EQ(store_.entries(), 2u);  // removed in memory, not saved
    EXPECT_EQ(log.count_containing("could not be saved"), 1u);
}

// The store of trusted certificates itself, in a file of the test's own: what the dialog removes
// is gone from the file after OK.
TEST(OptionsTrustStore, RemovedCertificatesAreGoneFromTheSavedStore) {
    qt_test::App();
    KT_Informer::set_interactive(false);
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("tarvex-truststore-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The path is a process-wide setting, so the old value is kept here and put back at the end
    // for the tests that follow.
    const KT_String saved_path = KT_File::path(KT_PATH_TRUST_CERTS, false);
    // The redirection comes before the first store is created, so what is added and removed below
    // goes to the test's own file.
    ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_CERTS,
                                  KT_File::from_native((folder / "trusted-certs.bin").string())));
    KT_SSLCertManImpl store;
    for (const char16_t* name : {u"one", u"two"}) {
        KT_CertInfo info;
        info.fname = name;
        info.o = u"Acme";
        // The common name equals the loop's name, which is what the search for "CN=two" in the
        // details relies on.
        info.cn = name;
        info.pass = u"pw";
        // The folder is passed with a trailing slash, and the certificate is then found as folder,
        // name and ".crt".
        ASSERT_TRUE(KT_SSLCertManImpl::create(info, KT_File::from_native(folder.string() + "/")));
        FILE* file = std::fopen((folder / (KT_File::native(info.fname) + ".crt")).c_str(), "r");
        ASSERT_NE(file, nullptr);
        X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
        // Closing before the null check means a failed read does not leave the file open, as the
        // assertion returns at once.
        std::fclose(file);
        ASSERT_NE(cert, nullptr);
        EXPECT_TRUE(store.add(cert, KT_String(name) + u".example:990", name, u"Acme"));
        // PEM_read_X509 hands ownership to the caller, so the test releases its own reference. The
        // details read further down must work without it.
        X509_free(cert);
    }
    {
        CDlgTrust dialog(CDlgTrust::Kind::Certificates, store, QStringLiteral("Common name"),
                         QStringLiteral("Issuer"));
        ASSERT_EQ(dialog.list()->topLevelItemCount(), 2);
        // The details of an entry come from its stored certificate.
        const unsigned two = dialog.list()->topLevelItem(1)->data(0, Qt::UserRole).toUInt();
        const QString details = CCertInfoWnd::DetailsOfBytes(dialog.CertificateOf(two));
        EXPECT_TRUE(details.contains(QStringLiteral("CN=two"))) << details.toStdString();
        // An id the store does not know gives empty bytes.
        EXPECT_TRUE(dialog.CertificateOf(999).isEmpty());
        dialog.list()->topLevelItem(0)->setSelected(true);  // one.example:990
        dialog.OnRemove();
        dialog.accept();
    }
    // A second store object reads the file back, so the checks see what was written and not what
    // the first store holds in memory. The path must still be redirected at this point.
    KT_SSLCertManImpl reread;
    ASSERT_TRUE(reread.load());
    ASSERT_EQ(reread.entries(), 1u);
    EXPECT_EQ(reread.at(0).name(), KT_String(u"two.example:990"));
    (void)KT_File::set_path(KT_PATH_TRUST_CERTS, saved_path);
    std::filesystem::remove_all(folder);
}

class OptionsCertWizard : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        KT_Informer::set_interactive(false);
    }
};

TEST_F(OptionsCertWizard, UntouchedFirstPageGivesMycertForOneYear) {
    // The wizard writes into this structure while its pages are in use. It is declared first and
    // therefore destroyed last.
    KT_CertInfo info;
    CCertAdd wizard(nullptr, info);
    // QWizard has no current page until it is shown, so showing comes before the checks on the
    // page.
    wizard.show();
    ASSERT_EQ(wizard.currentPage(), wizard.main_page);
    EXPECT_EQ(info.fname, KT_String(u"mycert"));
    EXPECT_TRUE(wizard.use_as_default());
    const std::int64_t year_ahead = QDateTime::currentSecsSinceEpoch() + 365 * 86400;
    // The date field works in whole days while the clock gives seconds, so the two may differ by
    // part of a day. Two days, 172800 seconds, is the room allowed.
    EXPECT_LE(std::llabs(info.expiry - year_ahead), 2 * 86400);
    EXPECT_EQ(wizard.main_page->expiry->maximumDate(), QDate::currentDate().addDays(3650));
    LogCapture log(KT_LOG_ERROR);
    wizard.next();  // empty pass phrase: warned, and on
    EXPECT_EQ(wizard.currentPage(), wizard.info_page);
    EXPECT_EQ(log.count_containing("Warning ! No password specified."), 1u);
}

TEST_F(OptionsCertWizard, MismatchStaysAndOrganisationFillsCommonNameUntilEdited) {
    KT_CertInfo info;
    CCertAdd wizard(nullptr, info);
    wizard.show();
    QTest::keyClicks(wizard.main_page->pass, QStringLiteral("abc"));
    // Both entries have three characters and differ only in the last, so comparing lengths would
    // not be enough to notice.
    QTest::keyClicks(wizard.main_page->confirm, QStringLiteral("abd"));
    LogCapture log(KT_LOG_ERROR);
    wizard.next();
    EXPECT_EQ(wizard.currentPage(), wizard.main_page);
    EXPECT_EQ(log.count_containing("The passphrase entries do not match!"), 1u);
    // keyClicks() inserts into the existing text; without clearing, the field would hold "abdabc".
    wizard.main_page->confirm->clear();
    QTest::keyClicks(wizard.main_page->confirm, QStringLiteral("abc"));
    wizard.next();
    ASSERT_EQ(wizard.currentPage(), wizard.info_page);
    EXPECT_EQ(info.pass, KT_String(u"abc"));

    CCertAddInfo* page = wizard.info_page;
    QTest::keyClicks(page->organization, QStringLiteral("Acme"));
    EXPECT_EQ(page->common_name->text(), QStringLiteral("Acme"));
    EXPECT_EQ(info.cn, KT_String(u"Acme"));
    // The typed text goes behind the copied "Acme". From this edit on the common name is the
    // user's own, so " Ltd" below changes the organisation alone.
    QTest::keyClicks(page->common_name, QStringLiteral(".host"));
    QTest::keyClicks(page->organization, QStringLiteral(" Ltd"));
    EXPECT_EQ(page->common_name->text(), QStringLiteral("Acme.host"));
    EXPECT_EQ(info.o, KT_String(u"Acme Ltd"));
    // The field takes two characters, so the third key is dropped.
    QTest::keyClicks(page->country, QStringLiteral("GBR"));
    EXPECT_EQ(page->country->text(), QStringLiteral("GB"));

    page->common_name->clear();
    // validatePage() is what QWizard asks before it leaves a page; calling it directly checks the
    // refusal without moving on.
    EXPECT_FALSE(page->validatePage());
    EXPECT_EQ(log.count_containing("The field cannot be empty!"), 1u);
    QTest::keyClicks(page->common_name, QStringLiteral("x"));
    EXPECT_TRUE(page->validatePage());
}

TEST(OptionsCertInfo, ShowsTheCertificateAsText) {
    qt_test::App();
    const auto folder =
        std::filesystem::temp_directory_path() / ("tarvex-certinfo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    KT_CertInfo info;
    info.fname = u"shown";
    info.o = u"Acme";
    info.cn = u"acme.example";
    info.pass = u"pw";
    ASSERT_TRUE(KT_SSLCertManImpl::create(info, KT_File::from_native(folder.string() + "/")));
    CCertInfoWnd window(QString::fromStdString((folder / "shown.crt").string()));
    const QString text = window.text()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("acme.example"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Acme")));
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before DetailsOf reads it.
    std::ofstream(folder / "junk.crt") << "not a certificate";
    EXPECT_TRUE(CCertInfoWnd::DetailsOf(QString::fromStdString((folder / "junk.crt").string()))
                    .contains(QStringLiteral("holds no certificate")));
    // This file was never created. An unreadable file and a readable one without a certificate
    // give different messages.
    EXPECT_TRUE(CCertInfoWnd::DetailsOf(QString::fromStdString((folder / "none.crt").string()))
                    .contains(QStringLiteral("cannot be read")));
    std::filesystem::remove_all(folder);
}

}  // namespace trust_cert_test
