// KT_SshSessHost: what an SSH session asks of the manager that made it (KT_SshMan, kt_ssh_man.h):
// the connection's options and login, the channels of the protocol on top, and the session's start
// and end. The session reaches the manager only through this interface and its KT_CommBase owner,
// so the session's unit does not depend on the manager's.
#pragma once

#include "core/kt_export.h"
#include "core/kt_login.h"
#include "model/kt_sftp_opts.h"

class KT_SshChannelMan;

class KT_API KT_SshSessHost {
public:
    KT_SshSessHost() = default;
    KT_SshSessHost(const KT_SshSessHost&) = delete;
    KT_SshSessHost& operator=(const KT_SshSessHost&) = delete;
    virtual ~KT_SshSessHost() = default;

    // The options of the connection (algorithms, keep-alive, the host-key policy).
    virtual const KT_SshManOpts& opts() const = 0;
    // Under the manager's login lock: the login data of the next connections.
    virtual KT_SshLoginData login_data() = 0;
    virtual void set_login_data(const KT_SshLoginData& data) = 0;
    // A rejected password: the login record forgets it, so the next connection asks again; `why`
    // is the server's answer, for that question.
    virtual void forget_password(const KT_String& why) = 0;
    // Opens the channels the protocol on top needs once the user is authenticated; false when it
    // could not.
    virtual bool add_channels(KT_SshChannelMan& channels) = 0;
    // The session has started its work, and has ended.
    virtual void sess_started() {}
    virtual void sess_closed() {}
};
