// The application options' request pages: Requests (counts and the journal folder), Resumption
// (the request kinds resumed at start-up), Default Parameters (forced execution, skipping and
// comparison of new requests) and Advanced (what happens to terminated requests, the history).
// They edit the root group's transfer options in the clone (and two profile values).
#pragma once

#include <QString>

#include <array>
#include <string_view>

#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/options/req_option_rules.h"

// These names are only forward-declared because the pages hold such objects by pointer; a source
// file that calls into them must include the full headers.
class KT_FileTransManOpts;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tarvex {

// Callers of kinds() need the full type from its own header before they can use the pointer.
class CCheckCombo;

class CDsPropGrpDsReqMain : public CDsPropPage {
    Q_OBJECT

public:
    // The control names are views of string literals, so they stay valid for the whole run and can
    // be stored or compared without copying.
    static constexpr std::string_view kIdcParallel = "parallel";
    static constexpr std::string_view kIdcRetries = "retries";
    static constexpr std::string_view kIdcFileRetries = "fileRetries";
    static constexpr std::string_view kIdcTempFiles = "tempFiles";
    static constexpr std::string_view kIdcFolder = "folder";
    static constexpr std::string_view kIdcFolderBrowse = "folderBrowse";
    // Held as a null-terminated string, unlike the names above, so it can go straight to functions
    // that take a C string, such as tr().
    static constexpr const char* kRestartNotice =
        "The application must be restarted to use the new path for temporary files.";

    explicit CDsPropGrpDsReqMain(KT_DsTreeNode* node);

    void OnInitDialog() override;
    void Load() override;
    bool OnApply() override;

private:
    QString folder_;
    // Null until a control is assigned; code that uses it must run after that.
    QLineEdit* folder_edit_ = nullptr;
};

class CDsPropGrpDsReqRes : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcShowList = "showList";
    static constexpr std::string_view kIdcKinds = "kinds";

    explicit CDsPropGrpDsReqRes(KT_DsTreeNode* node);

    void OnInitDialog() override;
    void Load() override;
    bool OnApply() override;
    // Returns the page's own pointer, which is null as long as no control has been assigned.
    [[nodiscard]] CCheckCombo* kinds() const { return kinds_; }

private:
    // Has no initializer, unlike the pointers below, so the constructor must set it before
    // anything reads it.
    bool show_list_;
    QCheckBox* show_box_ = nullptr;
    CCheckCombo* kinds_ = nullptr;
};

class CDsPropGrpDsReqPar : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcForced = "forced";
    static constexpr std::string_view kIdcSkip = "skip";
    static constexpr std::string_view kIdcLength = "length";
    static constexpr std::string_view kIdcTime = "time";
    static constexpr std::string_view kIdcContent = "content";

    explicit CDsPropGrpDsReqPar(KT_DsTreeNode* node);

    void OnInitDialog() override;
    void Load() override;
    bool OnApply() override;

private:
    // Returns the choice by value, so what a caller holds does not change when the boxes do; Show
    // is the opposite direction and takes the same type.
    [[nodiscard]] options::CompareChoice Shown() const;
    void Show(const options::CompareChoice& choice);

    QCheckBox* forced_ = nullptr;
    QCheckBox* skip_ = nullptr;
    QCheckBox* length_ = nullptr;
    QCheckBox* time_ = nullptr;
    QCheckBox* content_ = nullptr;
};

class CDsPropGrpDsReqAdv : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr std::string_view kIdcCompleted = "completed";
    static constexpr std::string_view kIdcErroneous = "erroneous";
    static constexpr std::string_view kIdcCancelled = "cancelled";
    static constexpr std::string_view kIdcTruncate = "truncate";
    static constexpr std::string_view kIdcDays = "days";
    static constexpr std::string_view kIdcMax = "max";

    explicit CDsPropGrpDsReqAdv(KT_DsTreeNode* node);

    void OnInitDialog() override;
    void Load() override;
    bool OnApply() override;

private:
    // The empty braces set all three pointers to null; without them the elements would start out
    // indeterminate.
    std::array<QComboBox*, 3> combos_{};
    QCheckBox* truncate_ = nullptr;
};

}  // namespace tarvex
