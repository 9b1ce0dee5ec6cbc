// Layout records of the browse windows and the request list: KT_PaneLayout (colours and
// background image of one pane), KT_PaneInfo (the panes of a window, in insertion order) and
// KT_LayoutInfo (default folders, panes to show, the data source to pair the window with). They
// follow the option records' rules (kt_opts.h); a pane's keys are its prefix followed by the base
// names "COLOR", "COLOR_TXT", "DISP_BCKG_IMG", "BCKG_IMG", and a bare base name reaches every
// pane. "DISP_INFO" is a hex blob: the pairing data source's identity in binary form, then the
// display flags (two bytes, low first).
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_opts.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"

class KT_API KT_PaneLayout {
public:
    KT_PaneLayout() = default;
    KT_PaneLayout(const KT_String& prefix, const KT_String& descr);

    // Colours, image flag and image path; prefix and description are not compared.
    bool operator==(const KT_PaneLayout& o) const;
    bool operator<(const KT_PaneLayout&) const { return false; }

    const KT_String& prefix() const { return prefix_; }
    const KT_String& descr() const { return descr_; }
    // Colour values 0x00BBGGRR.
    std::uint32_t clr_bckg() const { return clr_bckg_; }
    void set_clr_bckg(std::uint32_t c) { clr_bckg_ = c; }
    std::uint32_t clr_txt() const { return clr_txt_; }
    void set_clr_txt(std::uint32_t c) { clr_txt_ = c; }
    bool disp_bckg_img() const { return disp_bckg_img_; }
    void set_disp_bckg_img(bool on) { disp_bckg_img_ = on; }
    // With `if_shown`, empty while the image is switched off.
    KT_String path_bckg_img(bool if_shown) const;
    void set_path_bckg_img(const KT_String& path) { path_bckg_img_ = path; }

    void set_params(const KT_PaneLayout& source, std::uint16_t mask);
    [[nodiscard]] bool save(KT_Storage& storage, const KT_PaneLayout& ref) const;
    [[nodiscard]] bool load(const KT_String& key, const KT_String& value, bool& known);

private:
    KT_String prefix_;
    KT_String descr_;
    std::uint32_t clr_bckg_ = 0xFFFFFF;
    std::uint32_t clr_txt_ = 0;
    bool disp_bckg_img_ = false;
    KT_String path_bckg_img_;
};

class KT_API KT_PaneInfo {
public:
    KT_PaneInfo();
    KT_PaneInfo(const KT_PaneInfo&) = default;
    KT_PaneInfo& operator=(const KT_PaneInfo&) = default;
    virtual ~KT_PaneInfo();

    const KTTL::KT_ListVal<KT_PaneLayout>& list_pane() const { return panes_; }
    KTTL::KT_ListVal<KT_PaneLayout>& list_pane() { return panes_; }
    [[nodiscard]] bool set_panes(const KTTL::KT_ListVal<KT_PaneLayout>& panes);
    [[nodiscard]] bool insert(const KT_PaneLayout& pane);
    // The first pane with this prefix, or a white, black-text placeholder without prefix.
    KT_PaneLayout layout(const KT_String& prefix) const;
    bool operator==(const KT_PaneInfo& o) const;

    void set_params(const KT_PaneInfo& source, std::uint16_t mask);
    [[nodiscard]] bool save(KT_Storage& storage, const KT_PaneInfo& ref) const;
    [[nodiscard]] bool load(const KT_String& key, const KT_String& value, bool& known);

private:
    KTTL::KT_ListVal<KT_PaneLayout> panes_;
};

// Display flags: bits 0-7 the panes shown (tree, list, connections, protocol log, subrequests),
// bits 8-14 the same when paired with `open_with`, bit 15 the left side of a paired window.
class KT_API KT_LayoutInfo {
public:
    explicit KT_LayoutInfo(std::uint16_t disp_info = 0);

    const KT_String& path_def() const { return path_def_; }
    void set_path_def(const KT_String& path) { path_def_ = path; }
    const KT_String& path_def_parent() const { return path_def_parent_; }
    void set_path_def_parent(const KT_String& path) { path_def_parent_ = path; }
    const KT_DsId& open_with() const { return open_with_; }
    void set_open_with(const KT_DsId& id) { open_with_ = id; }
    std::uint16_t disp_info() const { return disp_info_; }
    void set_disp_info(std::uint16_t bits) { disp_info_ = bits; }
    const KT_PaneInfo& pane_info() const { return panes_; }
    KT_PaneInfo& pane_info() { return panes_; }
    [[nodiscard]] bool set_pane_info(const KTTL::KT_ListVal<KT_PaneLayout>& panes) {
        return panes_.set_panes(panes);
    }

    // The layout group copies the pairing, the flags and the panes, never the default folders.
    void set_params(const KT_LayoutInfo& source, std::uint16_t mask);
    [[nodiscard]] bool save(KT_Storage& storage, const KT_LayoutInfo& ref) const;
    [[nodiscard]] bool load(const KT_String& key, const KT_String& value, bool& known);

private:
    KT_String path_def_;
    KT_String path_def_parent_;
    KT_DsId open_with_;
    std::uint16_t disp_info_;
    KT_PaneInfo panes_;
};
