// The data-source tree as a host's windows see and edit it: the tree (`KT_DsTree`) with its
// nodes of every kind (groups, data sources, favourites), their information records, the
// file-manager parameter records the property sheets edit, the other clients' site lists the
// import reads, and the protocols' descriptors (`KT_Protocols`). Part of the facade, the
// library's public surface: a host includes this header, never `datasources/` itself.
#pragma once

#include "datasources/kt_ds_fvrt.h"
#include "datasources/kt_ds_groups.h"
#include "datasources/kt_ds_info.h"
#include "datasources/kt_ds_node.h"
#include "datasources/kt_ds_sources.h"
#include "datasources/kt_ds_tree.h"
#include "datasources/kt_fman_params.h"
#include "datasources/kt_protocol.h"
