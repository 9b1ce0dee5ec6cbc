// ClsRemoteLogSetInfo: where a log set's files come from: a local or network folder (Where 1) or
// a remote web server from which the transfer client downloads them into the set's folder
// (Where 2). There is no password: the transfer client keeps the login. Element
// "RemoteLogSetInfo" of LogSets.xml.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analyser/common/xml_persist.h"

class ClsRemoteLogSetInfo : public IXmlObject {
public:
    static constexpr std::int32_t kWhereLocal = 1;
    static constexpr std::int32_t kWhereRemote = 2;

    std::int32_t Where = kWhereLocal;
    std::string Server;
    std::string UserName;
    std::string LogsDir;
    bool Anonymous = false;

    // Server, UserName and LogsDir empty, Where 1; Anonymous is left as it is.
    void Clear();
    void Absorb(const ClsRemoteLogSetInfo& other);
    [[nodiscard]] std::unique_ptr<ClsRemoteLogSetInfo> Clone() const;

    // Attributes Where and Anonymous ("1"/"0"), children Server, UserName, LogsDir (CDATA).
    [[nodiscard]] xmlNode* ObjectToXml(xmlDoc* doc) const override;
    // Clears, then reads each value that converts (the others keep the cleared values).
    bool XmlToObject(xmlNode* element) override;
};
