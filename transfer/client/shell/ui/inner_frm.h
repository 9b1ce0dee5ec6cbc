// The frame base of the client: a pane splitter as client area, window transparency (fixed or
// fading while the pointer is away), flashing, "Always on Top", a text search in the focused
// tree or list pane, moving the focus between panes, giving the focus back to the pane that had
// it when the window is activated again, and the frame record stored with window layouts.
#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "transfer/client/panes/ui/pane_frame.h"
#include "transfer/client/shell/frame_settings.h"

class KT_Storage;
class QAction;
class QTimer;

namespace tarvex {

class CInnerFrm : public PaneFrame {
    Q_OBJECT

public:
    // columns: orientation of the splitter; pane_removal_setting: a UI value that must be non-zero
    // for panes to be removed (empty: always allowed).
    CInnerFrm(bool columns, std::vector<PaneInfo> catalogue, QString pane_removal_setting = {},
              QWidget* parent = nullptr);
    ~CInnerFrm() override;

    // Transparency settings, applied by ApplyTransparency.
    TransparencyMode mode = TransparencyMode::Off;
    int min_opacity = 40;
    int speed = 1;
    int hold_seconds = 5;
    // Set by an owner before it restores a layout: ReadLayout then applies the stored values.
    bool apply_stored_transparency = false;

    [[nodiscard]] int opacity() const { return opacity_; }
    // Shows the window at alpha 0-255 (QWidget::setWindowOpacity on the top-level window).
    void SetOpacity(int alpha);
    void ApplyTransparency();
    // One tick of the fade timer; the pointer position and the clock are passed in.
    void FadeTick(bool pointer_inside, std::int64_t now_ms);
    [[nodiscard]] bool fading() const;
    [[nodiscard]] int fade_period_ms() const;

    void StartFlash();
    void StopFlash();
    [[nodiscard]] bool flashing() const;
    // Draws attention to the window; stop ends it. The main window flashes its tray icon.
    virtual void Flash(bool stop);

    [[nodiscard]] bool always_on_top() const;
    void SetAlwaysOnTop(bool on);

    // Frame record: the always-on-top byte and the four transparency values.
    [[nodiscard]] bool WriteLayout(KT_Storage& storage) const;
    [[nodiscard]] bool ReadLayout(KT_Storage& storage);

    // Search in the focused tree or list pane; false when nothing (more) was found.
    QString search_text;
    bool case_sensitive = false;
    bool FindInFocusPane(bool continue_search);
    [[nodiscard]] bool CanFind() const;
    // Find Next: on a miss the text is cleared and the user told "String not found.".
    void FindNext();

    // Focus to the next or previous leaf pane, wrapping; nothing with fewer than two panes.
    void NextPane();
    void PrevPane();

    [[nodiscard]] bool CanRemovePane(QWidget* pane) override;

    // The commands every frame offers, with their shortcuts; added to the frame so the
    // shortcuts work while the focus is inside it. UpdateCommands sets their states.
    using Command = FrameCommand;
    [[nodiscard]] QAction* action(Command command) const;
    // What the states of those commands depend on at the moment.
    [[nodiscard]] FrameFacts facts() const;
    void UpdateCommands();
    // "Transparen&cy": edits the settings in the transparency dialog and applies them on OK.
    void EditTransparency();
    // "&Find": asks for the text and searches the focused pane from its start.
    void Find();

    // Clock of the fading (milliseconds); tests replace it.
    std::function<std::int64_t()> clock;

protected:
    void changeEvent(QEvent* event) override;

private:
    void MovePaneFocus(int step);
    void CreateActions();
    // The actions' shortcuts reach the whole frame when it is a window of its own, else nothing.
    void ScopeShortcuts();
    // Tells the user that the text was not found and forgets it.
    void NotFound();
    std::vector<QAction*> actions_;
    QString pane_removal_setting_;
    int opacity_ = kOpaque;
    std::int64_t hold_until_ms_ = 0;
    QTimer* fade_timer_;
    QTimer* flash_timer_;
    QPointer<QWidget> remembered_focus_;
    bool topmost_ = false;
};

}  // namespace tarvex
