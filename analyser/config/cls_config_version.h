// ClsConfigVersion: the version record of a configuration file the maker publishes and the user
// may edit (Search.xml, TechDefaults.XML, ...): an id, the day of the version, the sub-build of
// that day, whether the user edited the file, and comments. The configuration-file updater
// compares it with the published list; a save of edited definitions makes it current.
//
// Element "Version": attributes Id and UserEdited ("True"/"False"), children Date ("YYYY-MM-DD"),
// SubBuild and Comments (one CDATA section).
#pragma once

#include <cstdint>
#include <string>

#include "analyser/common/lv_date.h"
#include "analyser/common/xml_persist.h"

class ClsConfigVersion : public IXmlObject {
public:
    // The day of a cleared version.
    static constexpr LvDate::Date kClearedDate{std::chrono::year{1978}, std::chrono::month{2},
                                               std::chrono::day{14}};

    ClsConfigVersion() = default;

    std::string Id;
    std::int32_t BuildPart = 0;  // the sub-build
    bool UserEdited = false;
    std::string Comments;
    LvDate::Date VersionDate = kClearedDate;

    // Empty Id and Comments, sub-build 0, not edited, the cleared day.
    void Clear();
    void Absorb(const ClsConfigVersion& source) { *this = source; }
    // The version of a save made today: a new day starts at sub-build 1, the same day counts on.
    // Unless Id holds a "." (a dotted version number the maker gave), it becomes
    // "YYYY-MM-DD-<sub-build>".
    void MarkCurrent();
    // "YYYY-MM-DD" of VersionDate.
    [[nodiscard]] std::string DateAsString() const { return LvDate::FormatIsoDate(VersionDate); }
    // Unless Id holds a ".", Id becomes "YYYY-MM-DD-<sub-build>" (an empty Id counts as a date id).
    void RebuildId();

    // How other stands to this version: kOtherNewer (2), kSame (1), or 0 when other is older, the
    // two are not comparable or other is nullptr. Dotted ids ("2.1.0.17") compare part by part as
    // numbers and only with the same number of parts; date ids ("2006-05-17-10") compare by day,
    // then by sub-build as a number; a dotted id never compares with a date id. Ids of neither
    // form compare as text.
    static constexpr std::int32_t kOtherNewer = 2;
    static constexpr std::int32_t kSame = 1;
    [[nodiscard]] std::int32_t CompareTo(const ClsConfigVersion* other) const;

    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Clear, then Id (trimmed), UserEdited (Boolean text, default False), SubBuild (whole
    // number, default 0), Date (kept cleared when missing or not a date) and Comments. False
    // only without an element.
    bool XmlToObject(xmlNode* element) override;
};
