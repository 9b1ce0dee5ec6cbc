#include "facade/kt_tvx.h"

KT_Tvx::~KT_Tvx() = default;
