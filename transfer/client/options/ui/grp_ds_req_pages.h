// The application options' request pages: Requests (counts and the journal folder), Resumption
// (the request kinds resumed at start-up), Default Parameters (forced execution, skipping and
// comparison of new requests) and Advanced (what happens to terminated requests, the history).
// They edit the root group's transfer options in the clone (and two profile values).
#pragma once

#include <QString>

#include <array>

#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/options/req_option_rules.h"

class KT_FileTransManOpts;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tarvex {

class CCheckCombo;

class CDsPropGrpDsReqMain : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr int kIdcParallel = 1185;
    static constexpr int kIdcRetries = 1181;
    static constexpr int kIdcFileRetries = 1177;
    static constexpr int kIdcTempFiles = 1183;
    static constexpr int kIdcFolder = 1215;
    static constexpr int kIdcFolderBrowse = 1126;
    static constexpr const char* kRestartNotice =
        "The application must be restarted to use the new path for temporary files.";

    explicit CDsPropGrpDsReqMain(KT_DsTreeNode* node);

    void OnInitDialog() override;
    void Load() override;
    bool OnApply() override;

private:
    QString folder_;
    QLineEdit* folder_edit_ = nullptr;
};

class CDsPropGrpDsReqRes : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr int kIdcShowList = 1246;
    static constexpr int kIdcKinds = 1257;

    explicit CDsPropGrpDsReqRes(KT_DsTreeNode* node);

    void OnInitDialog() override;
    void Load() override;
    bool OnApply() override;
    [[nodiscard]] CCheckCombo* kinds() const { return kinds_; }

private:
    bool show_list_;
    QCheckBox* show_box_ = nullptr;
    CCheckCombo* kinds_ = nullptr;
};

class CDsPropGrpDsReqPar : public CDsPropPage {
    Q_OBJECT

public:
    static constexpr int kIdcForced = 1130;
    static constexpr int kIdcSkip = 1287;
    static constexpr int kIdcLength = 1059;
    static constexpr int kIdcTime = 1060;
    static constexpr int kIdcContent = 1053;

    explicit CDsPropGrpDsReqPar(KT_DsTreeNode* node);

    void OnInitDialog() override;
    void Load() override;
    bool OnApply() override;

private:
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
    static constexpr int kIdcCompleted = 1251;
    static constexpr int kIdcErroneous = 1250;
    static constexpr int kIdcCancelled = 1249;
    static constexpr int kIdcTruncate = 1142;
    static constexpr int kIdcDays = 1140;
    static constexpr int kIdcMax = 1141;

    explicit CDsPropGrpDsReqAdv(KT_DsTreeNode* node);

    void OnInitDialog() override;
    void Load() override;
    bool OnApply() override;

private:
    std::array<QComboBox*, 3> combos_{};
    QCheckBox* truncate_ = nullptr;
};

}  // namespace tarvex
