// TechPickerForm: what the two technology pickers share. The user ticks the server technologies
// of TechDefaults.XML that the web site uses; the list beside them shows, from scratch after
// every tick, what the ticked technologies bring (file extensions, or tracking cookies), and a
// box asks whether the site's present definitions go first. The caller sets TechDefaultsPath
// (the program's file unless set), calls Init, shows the dialog modally, reads Result (1 OK,
// 2 Cancel) and, after OK, DeleteExisting and the picker's own results.
//
// A missing or unreadable file leaves both lists empty without a message; OK then hands back
// nothing. Technology names and the listed values come from a file a download can replace: they
// are shown as plain text.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "analyser/config/tech_default_picks.h"
#include "analyser/config/tech_defaults.h"
#include "analyser/widgets/modal_form.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QTreeWidget;

class TechPickerForm : public ModalForm {
    Q_OBJECT

public:
    std::string TechDefaultsPath;  // TechDefaults.XML; the program's file unless set

    // Empties both lists and offers every technology of the file that has something of the kind,
    // none ticked.
    void Init();
    // True when the delete box was ticked at OK.
    [[nodiscard]] bool DeleteExisting() const { return delete_existing_; }

    [[nodiscard]] QListWidget* ListTechnologies() const { return list_technologies_; }
    [[nodiscard]] QTreeWidget* ListView() const { return list_view_; }
    [[nodiscard]] QCheckBox* CheckDeleteExisting() const { return check_delete_existing_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButCancel() const { return but_cancel_; }
    // Ticks or clears the technology with that Index; false when none is listed.
    bool SetTicked(std::int32_t index, bool ticked);

protected:
    struct Texts {
        const char* object_name;
        QString caption;
        const char* list_view_name;
        QString first_column;
        QString second_column;
        QString list_view_label;
        QString introduction;
        QString note;
        QString delete_caption;
        TechDefaultPicks::Kind kind;
    };
    TechPickerForm(const Texts& texts, QWidget* parent);

    // The Index values of the ticked technologies, in list order.
    [[nodiscard]] std::vector<std::int32_t> TickedIndices() const;
    [[nodiscard]] const TechDefaults& Defaults() const { return defaults_; }
    // Fills the list view for the ticked technologies (it is empty when called).
    virtual void FillView(const std::vector<std::int32_t>& ticked) = 0;
    // What OK collects besides DeleteExisting.
    virtual void Collect() {}

private:
    void RebuildView();
    void OnOk();

    TechDefaultPicks::Kind kind_;
    QListWidget* list_technologies_;
    QTreeWidget* list_view_;
    QCheckBox* check_delete_existing_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
    TechDefaults defaults_;
    bool delete_existing_ = false;
};
