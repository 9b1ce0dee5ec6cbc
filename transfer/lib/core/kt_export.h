// Export marker of the transfer library rktstd: the build hides every symbol that is not marked.
#pragma once

#define KT_API __attribute__((visibility("default")))
