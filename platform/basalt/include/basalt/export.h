/* Visibility of the stand-in's entries: everything a caller may use is marked. */
#ifndef BASALT_EXPORT_H
#define BASALT_EXPORT_H

#define BASALT_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define BASALT_EXTERN_C_BEGIN extern "C" {
#define BASALT_EXTERN_C_END }
#else
#define BASALT_EXTERN_C_BEGIN
#define BASALT_EXTERN_C_END
#endif

#define BASALT_NORETURN __attribute__((noreturn))
#define BASALT_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

#endif
