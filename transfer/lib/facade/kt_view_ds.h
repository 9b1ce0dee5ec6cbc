// The data-source tree as a host's windows see and edit it: the tree (`KT_DsTree`) with its
// nodes of every kind (groups, data sources, favourites), their information records, the
// file-manager parameter records the property sheets edit, the other clients' site lists the
// import reads, and the protocols' descriptors (`KT_Protocols`), all of them of model/ (the
// tree reaches running file managers through model's `KT_DsPool`, which the top-level object
// implements). Part of the facade, the library's public surface.
#pragma once

#include "model/kt_ds_fvrt.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_info.h"
#include "model/kt_ds_node.h"
#include "model/kt_ds_sources.h"
#include "model/kt_ds_tree.h"
#include "model/kt_fman_params.h"
#include "model/kt_protocol.h"
