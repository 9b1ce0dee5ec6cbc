// The remote-control frame reader: the bytes arrive in two parts (the first input byte says
// where the input is cut); every whole frame is read as the message of its type. A frame reader
// must never take more than was there, nor a frame over 1 MiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/kt_remote_ctrl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t cut = 1 + data[0] % (size);
    KT_Stream in(256);
    for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{1, cut}, {cut, size}}) {
        if (to > from && !in.append(data + from, to - from)) return 0;
        for (;;) {
            const std::size_t before = in.length();
            std::uint32_t type = 0;
            KT_Stream payload(64);
            const auto got = KT_RemoteCtrlFrames::next(in, type, payload);
            if (got != KT_RemoteCtrlFrames::kFrame) {
                if (in.length() != before) std::abort();
                break;
            }
            if (payload.length() > KT_RemoteCtrlFrames::kMaxBody) std::abort();
            KT_RemoteCtrlMsgConfirm confirm(static_cast<KT_RemoteCtrlClient*>(nullptr));
            KT_RemoteCtrlMsgCmd cmd(static_cast<KT_Informer*>(nullptr));
            KT_RemoteCtrlMsgLog log(static_cast<KT_Informer*>(nullptr));
            KT_RemoteCtrlMsg* msg = type == KT_RCTRL_CONFIRM
                                        ? static_cast<KT_RemoteCtrlMsg*>(&confirm)
                                    : type == KT_RCTRL_CMD ? static_cast<KT_RemoteCtrlMsg*>(&cmd)
                                                           : static_cast<KT_RemoteCtrlMsg*>(&log);
            if (msg->read_bin(payload)) {
                KT_Stream again(64);
                if (!msg->format(again)) std::abort();
            }
        }
    }
    return 0;
}
