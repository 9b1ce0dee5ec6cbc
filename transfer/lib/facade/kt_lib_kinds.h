// The lower layers' kinds that the facade's operations take, declared opaque: their underlying
// types are fixed, so a facade header can name them without the header that lists their values.
// The values come with the facade's views (`facade/kt_view_requests.h` for the request kinds,
// `facade/kt_view_ds.h` for the data-source kinds); a definition here that differs from the
// layer's fails to compile wherever both are seen.
#pragma once

#include <cstdint>

enum KT_DS_NODE_TYPE : std::uint16_t;
enum KT_FILEOP : std::uint32_t;
enum KT_MANAGE_CMD : std::uint32_t;
