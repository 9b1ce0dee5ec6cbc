/*
 * Provides the one application object, made on first use, and fills its version, fonts and images
 * in Init(); as long as no version is set, the version text is empty.
 */
#include "transfer/client/shell/ui/tarvex_app.h"

#include "transfer/client/shell/version_text.h"

namespace tarvex {
namespace tarvex_app {

QFont Font(int pixel_size, bool bold, bool italic) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    // Pixels rather than points, so the size does not follow the screen's logical DPI.
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

}  // namespace tarvex_app

const std::array<QString, 4>& CTarvexApp::ClipboardFormats() {
    static const std::array<QString, 4> formats = {
        QStringLiteral("application/x-tarvex-ds"),
        QStringLiteral("application/x-tarvex-browse-clipboard"),
        QStringLiteral("application/x-tarvex-browse-dragdrop"),
        QStringLiteral("application/x-qt-windows-mime;value=\"Preferred DropEffect\"")};
    return formats;
}

void CTarvexApp::Init() {
    // Each part is widened to 64 bits before the shift, since shifting a 32-bit int by 32 or more
    // is undefined. Version 2.8.1 gives 0x0002000800010000, with the lowest 16 bits left 0.
    product_version = (std::uint64_t{TARVEX_VERSION_MAJOR} << 48) |
                      (std::uint64_t{TARVEX_VERSION_MINOR} << 32) |
                      (std::uint64_t{TARVEX_VERSION_PATCH} << 16);
    fonts = {tarvex_app::Font(12, false, false), tarvex_app::Font(12, false, true),
             tarvex_app::Font(13, true, false), tarvex_app::Font(14, true, false)};
    (void)images.Load();
}

QString CTarvexApp::GetVersionText() const {
    if (!product_version) return {};
    return QString::fromStdString(FormatVersion(*product_version));
}

CTarvexApp& CTarvexApp::Get() {
    static CTarvexApp app;
    return app;
}

}  // namespace tarvex
