// The two lists of the web sites defined for this user: FormWebsites ("Open Web Site") picks the
// site to open, FormDeleteWebsites ("Delete Web Site") picks a site and hands it to the deletion
// options. Both share the list (FormWebsiteList): the titles sorted by the list itself, each row
// carrying its site's id, and the preselection of WebsiteId (letter case and surrounding blanks
// ignored). Titles are shown as plain text.
//
// The caller sets WebsiteId, calls Init, shows the dialog modally (ShowModal: Result 1 after OK,
// 2 after Cancel or Close), reads WebsiteId and calls UnInit.
#pragma once

#include <memory>
#include <string>

#include "analyser/widgets/modal_form.h"

class ClsWebsiteSummaries;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;

class FormWebsiteList : public ModalForm {
    Q_OBJECT

public:
    ~FormWebsiteList() override;

    // In: the id to preselect. FormWebsites: out, the chosen id.
    std::string WebsiteId;

    // A fresh list of the stored sites, then the preselection.
    void Init();
    void UnInit();
    // Selects the row whose id equals id, ignoring case and surrounding blanks; none for "".
    void ListWebsites_Select(const std::string& id);
    // The id of the selected row; "" when none is selected.
    [[nodiscard]] std::string SelectedId() const;

    [[nodiscard]] QListWidget* ListWebsites() const { return list_websites_; }
    [[nodiscard]] QLabel* LabWebsiteId() const { return lab_website_id_; }

protected:
    FormWebsiteList(QWidget* parent, const QString& object_name, const QString& prompt);
    // The prompt, the list, the id and the row of buttons under it.
    void LayOut(QHBoxLayout* buttons);
    virtual void OnRowSelected() = 0;
    virtual void EnableButtons() = 0;

    QLabel* label1_;
    QListWidget* list_websites_;
    QLabel* label2_;
    QLabel* lab_website_id_;
    QPushButton* but_help_;

private:
    void ListWebsites_Fill();
    std::unique_ptr<ClsWebsiteSummaries> websites_;
};

class FormWebsites final : public FormWebsiteList {
    Q_OBJECT

public:
    explicit FormWebsites(QWidget* parent = nullptr);
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }
    [[nodiscard]] QPushButton* ButClose() const { return but_close_; }
    void ChooseSelected();

protected:
    void OnRowSelected() override;
    void EnableButtons() override;

private:
    QPushButton* but_ok_;
    QPushButton* but_close_;
};

class FormDeleteWebsites final : public FormWebsiteList {
    Q_OBJECT

public:
    explicit FormDeleteWebsites(QWidget* parent = nullptr);
    [[nodiscard]] QPushButton* ButDelete() const { return but_delete_; }
    [[nodiscard]] QPushButton* ButClose() const { return but_close_; }
    // Hands the selected site to the deletion options; the open site (WebsiteId) is refused.
    void DeleteSelected();

protected:
    void OnRowSelected() override;
    void EnableButtons() override;

private:
    QPushButton* but_delete_;
    QPushButton* but_close_;
};
