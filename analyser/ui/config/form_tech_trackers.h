// FormTechTrackers ("Common User and Session Tracking Cookies"): the technology picker of the
// web site's tracking cookies. The list shows the cookies of the ticked technologies, each once
// with the type the first of them gives it; every listed cookie is handed back: after OK,
// UserIds and SessionIds hold the names of the user and of the session trackers, each joined by
// single blanks.
#pragma once

#include <string>

#include "analyser/ui/config/tech_picker_form.h"

class FormTechTrackers : public TechPickerForm {
    Q_OBJECT

public:
    explicit FormTechTrackers(QWidget* parent = nullptr);

    [[nodiscard]] const std::string& UserIds() const { return user_ids_; }
    [[nodiscard]] const std::string& SessionIds() const { return session_ids_; }

    [[nodiscard]] QTreeWidget* ListTrackers() const { return ListView(); }

protected:
    void FillView(const std::vector<std::int32_t>& ticked) override;
    void Collect() override;

private:
    std::vector<TechDefaultPicks::Tracker> listed_;
    std::string user_ids_;
    std::string session_ids_;
};
