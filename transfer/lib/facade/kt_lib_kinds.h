// The lower layers' kinds that the facade's operations take, declared opaque: their underlying
// types are fixed, so a facade header can name them without the header that lists their values.
// The values come with the request enumerations of model/ (`model/kt_req_types.h`) and the
// facade's data-source view (`facade/kt_view_ds.h`); a definition here that differs from the
// one with the values fails to compile wherever both are seen.
#pragma once

#include <cstdint>

enum KT_DS_NODE_TYPE : std::uint16_t;
enum KT_FILEOP : std::uint32_t;
enum KT_MANAGE_CMD : std::uint32_t;
