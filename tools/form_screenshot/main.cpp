// form_screenshot FORM OUT.png: renders the window FORM, filled with sample values, into a PNG
// (off screen unless the environment names a platform). form_screenshot --list prints the
// windows it knows, one a line. Exit status 0 when the picture was written.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>

#include "analyser/config/cls_internal_referrer.h"
#include "analyser/config/ui/form_internal_referrer_properties.h"

namespace {

struct FormRow {
    std::string_view name;
    // Makes the window with its sample values; keeps what it needs alive in the window.
    std::function<std::unique_ptr<QWidget>()> make;
};

std::unique_ptr<QWidget> InternalReferrerSample() {
    static ClsInternalReferrer referrer;
    referrer.AutoCalc = false;
    referrer.SetHostName("example.com");
    referrer.SetUri("/~mysite/");
    auto form = std::make_unique<FormInternalReferrerProperties>();
    form->InternalReferrer = &referrer;
    form->Init();
    return form;
}

const FormRow kForms[] = {
    {.name = "FormInternalReferrerProperties", .make = InternalReferrerSample},
};

int Usage() {
    std::fputs("usage: form_screenshot FORM OUT.png | --list\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 2 && std::string_view(argv[1]) == "--list") {
        for (const FormRow& row : kForms)
            std::printf("%.*s\n", static_cast<int>(row.name.size()), row.name.data());
        return 0;
    }
    if (argc != 3) return Usage();
    for (const FormRow& row : kForms) {
        if (row.name != argv[1]) continue;
        std::unique_ptr<QWidget> form = row.make();
        form->adjustSize();
        form->show();
        QApplication::processEvents();
        if (!form->grab().toImage().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
            std::fprintf(stderr, "form_screenshot: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "form_screenshot: unknown window %s\n", argv[1]);
    return Usage();
}
