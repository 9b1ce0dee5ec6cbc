# Shared by the scripts (sourced, not run): how many jobs to run at once. CMAKE_BUILD_PARALLEL_LEVEL
# (or LV_JOBS) limits it, e.g. to measure the suite as a two-core machine runs it; otherwise every
# core of the machine.
lv_jobs=${LV_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
