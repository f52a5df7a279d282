/* Everything a test must read or steer in the stand-in, one header per family,
 * all in namespace basalt_test. Not for production callers. */
#ifndef BASALT_TESTING_H
#define BASALT_TESTING_H

#if __has_include("basalt/testing_memory.h")
#include "basalt/testing_memory.h"
#endif
#if __has_include("basalt/testing_error.h")
#include "basalt/testing_error.h"
#endif
#if __has_include("basalt/testing_threading.h")
#include "basalt/testing_threading.h"
#endif
#if __has_include("basalt/testing_settings.h")
#include "basalt/testing_settings.h"
#endif
#if __has_include("basalt/testing_om.h")
#include "basalt/testing_om.h"
#endif

#endif
