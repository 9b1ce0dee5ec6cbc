#include "core/kt_file_data.h"

#include "core/kt_stat.h"
#include "core/kt_storage.h"

bool KT_DsId::write_bin(KT_Storage& storage) const {
    KT_Stat st(storage.write_le(type) && storage.write_le(subtype), KT_STAT_AT);
    if (st) st = name1.write_bin(storage) && name2.write_bin(storage) && name3.write_bin(storage);
    return st;
}

bool KT_DsId::read_bin(KT_Storage& storage) {
    KT_DsId read;
    KT_Stat st(storage.read_le(read.type) && storage.read_le(read.subtype), KT_STAT_AT);
    if (st) {
        st = read.name1.read_bin(storage) && read.name2.read_bin(storage) &&
             read.name3.read_bin(storage);
    }
    if (st) *this = read;
    return st;
}

KT_FileData::~KT_FileData() = default;

std::unique_ptr<KT_FileData> KT_FileData::clone() const {
    return std::make_unique<KT_FileData>(*this);
}

KT_FileDataExt::KT_FileDataExt(const KT_String& name, const KT_String& tm_text, std::int64_t size,
                               const KT_String& accf, const KT_String& owner,
                               const KT_String& group, const KT_Time& time, const KT_String& lnk,
                               const KT_String& tag) {
    name_ = name;
    tm_text_ = tm_text;
    size_ = size;
    accf_ = accf;
    owner_ = owner;
    group_ = group;
    time_ = time;
    lnk_ = lnk;
    tag_ = tag;
}

std::unique_ptr<KT_FileData> KT_FileDataExt::clone() const {
    return std::make_unique<KT_FileDataExt>(*this);
}

KT_FileTreeNode::KT_FileTreeNode(bool case_sensitive, const KT_FileData& data,
                                 KT_TREE_NODE_STAT status)
    : case_sensitive_(case_sensitive), data_(data.clone()), status_(status) {}

KT_FileTreeNode::~KT_FileTreeNode() = default;
