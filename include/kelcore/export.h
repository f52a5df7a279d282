/* Visibility of kelcore's entries. Symbols are hidden by default; every
 * entry a caller of the library may use carries KEL_API. KEL_INTERNAL marks
 * engine functions that are not part of the public interface but that the
 * library's own test programs reach across the shared-library boundary. */
#ifndef KELCORE_EXPORT_H
#define KELCORE_EXPORT_H

#define KEL_API __attribute__((visibility("default")))
#define KEL_INTERNAL __attribute__((visibility("default")))

#ifdef __cplusplus
#define KEL_EXTERN_C_BEGIN extern "C" {
#define KEL_EXTERN_C_END }
#else
#define KEL_EXTERN_C_BEGIN
#define KEL_EXTERN_C_END
#endif

#endif
