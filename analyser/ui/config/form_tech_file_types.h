// FormTechFileTypes ("Default File Types"): the technology picker of the File Types tab. The
// list shows the file extensions of the ticked technologies: an extension named by several of
// them once, with their descriptions joined by ", ". After OK the caller hands
// GetDefaultIndices and DeleteExisting to ClsFileTypes::RestoreDefaults.
#pragma once

#include <string>

#include "analyser/ui/config/tech_picker_form.h"

class FormTechFileTypes : public TechPickerForm {
    Q_OBJECT

public:
    explicit FormTechFileTypes(QWidget* parent = nullptr);

    // The Index values of the ticked technologies in list order, joined by single blanks ("" for
    // none).
    [[nodiscard]] std::string GetDefaultIndices() const;

    [[nodiscard]] QTreeWidget* ListFileExtensions() const { return ListView(); }

protected:
    void FillView(const std::vector<std::int32_t>& ticked) override;
};
