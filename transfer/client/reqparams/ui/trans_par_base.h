// CTransPar: the base of the request parameter sheets (and of the file property sheets), a
// tree-navigated sheet 170 pixels wide with items 18 high that opens on its fixed page or on the
// page its caption's sheets showed last ("ReqTreePg(<caption>)" in the UI values, written however
// the sheet closes). CTransParPage: the base of their pages; a page records itself as the sheet's
// last active page when shown, takes its help topic from the sheet's, and checks its number
// fields when it is left and on OK.
#pragma once

#include <QCheckBox>
#include <QString>

#include <cstdint>
#include <string>

#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "transfer/client/reqparams/trans_par_rules.h"
#include "transfer/client/widgets/tree_prop_sheet.h"

class KT_DsTree;
class KT_FileReqTransParams;
class QLineEdit;
class QWidget;

namespace tarvex {

class CTransPar : public CTreePropSheet {
    Q_OBJECT

public:
    static constexpr int kTreeWidth = 170;
    static constexpr int kTreeItemHeight = 18;

    // `tree`: the data-source tree the pages look data sources up in (path syntax, root group's
    // settings); may be null, then paths are neither shown nor stored.
    CTransPar(QWidget* parent, const QString& caption, KT_DsTree* tree = nullptr,
              int select_page = 0);
    ~CTransPar() override;

    [[nodiscard]] const std::string& page_setting() const { return page_setting_; }
    [[nodiscard]] int last_active() const { return last_active_; }
    void set_last_active(int index) { last_active_ = index; }
    [[nodiscard]] KT_DsTree* ds_tree() const { return tree_; }
    [[nodiscard]] QString help_topic() const;

protected:
    void OnInitDialog() override;
    // A derived sheet's constructor: the page it must open on.
    void SetInitialPage(CTreePropPage* page) { initial_page_ = page; }
    void SetHelpTopic(const QString& topic);

private:
    std::string page_setting_;
    int last_active_ = -1;
    CTreePropPage* initial_page_ = nullptr;
    KT_DsTree* tree_;
};

class CTransParPage : public CTreePropPage {
    Q_OBJECT

public:
    CTransParPage(const QString& caption, KT_FileReqTransParams* params, KT_REQ_STAT status);

    bool OnSetActive() override;
    // Checks the page's fields (leaving the page); OK checks them again before storing.
    bool OnKillActive() override { return Check(); }
    bool OnApply() override;

    [[nodiscard]] KT_FileReqTransParams* params() const { return params_; }
    [[nodiscard]] KT_REQ_STAT status() const { return status_; }
    [[nodiscard]] CTransPar* trans_par() const;
    [[nodiscard]] const QString& help_topic() const { return help_topic_; }

protected:
    // The fields' checks; false after reporting the first wrong one (focus on it).
    virtual bool Check() { return true; }
    // Stores the page's values into the record.
    virtual void Store() {}

    // The sheet's topic followed by the suffix ("#advanced", "#opmode", "#main", "#convname").
    void SetTopicFromSheet(const char* suffix);
    void SetTopic(const QString& topic);
    // A digits-only edit within the range: true with the value; else the range message is
    // reported and the edit takes the focus.
    bool CheckNumber(QLineEdit* edit, FieldRange range, std::uint64_t* value = nullptr);
    // A required text: "The field cannot be empty!" and the focus when it is empty.
    bool CheckNotEmpty(QLineEdit* edit);
    // The error box of the client (logged; shown while interactive).
    void Report(const QString& text);

private:
    KT_FileReqTransParams* params_;
    KT_REQ_STAT status_;
    QString help_topic_;
};

// An edit that takes digits only.
[[nodiscard]] QLineEdit* DigitsEdit(const char* name);

// A three-state box that cycles unchecked, checked, third state, as the request options read:
// one click turns an option on, the next asks for the undetermined state.
class CTriStateBox : public QCheckBox {
    Q_OBJECT

public:
    explicit CTriStateBox(const QString& text, QWidget* parent = nullptr);

protected:
    void nextCheckState() override;
};

// Three-state boxes of forced execution (0 off, 1 on, 2 the third state).
[[nodiscard]] Qt::CheckState TriState(std::uint32_t value);
[[nodiscard]] std::uint32_t TriValue(const QCheckBox* box);
// The boxes that store only on or off: the third state counts as on.
[[nodiscard]] std::uint32_t OnOffValue(const QCheckBox* box);

// A control's object name ("sourcePath", "forced"...): the name by which its page and tests find
// it, unique within its page.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1StringView(name));
    return widget;
}

}  // namespace tarvex
