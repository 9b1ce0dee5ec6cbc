// Stand-in for a web site's stylesheet set until the run framework is built: bound to its web
// site, it names the site's stylesheet folder.
#pragma once

#include <string>

class ClsWebsite;

class ClsXslTemplates {
public:
    void Init(const ClsWebsite* website) { website_ = website; }
    void UnInit() { website_ = nullptr; }
    [[nodiscard]] const ClsWebsite* Website() const { return website_; }

private:
    const ClsWebsite* website_ = nullptr;
};
