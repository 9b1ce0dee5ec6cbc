/*
 * Defines only the destructor out of line; the header holds the rest.
 */
#include "net/kt_file_man.h"

KT_FileMan::~KT_FileMan() = default;
