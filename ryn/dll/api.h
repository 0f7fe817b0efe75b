// The C interface of libryn: typed trees of units, their bytes, their differences. For C11 and C++11 onwards.
//
// A unit is one value with any number of traits, which are named units that describe it. A value is nil, a piece of
// data, an array of units, or a composite of named units (its properties). A handle owns one tree of units.
//
// Codes      Every `Data_` function returns DATA_OK or one of the codes below; no exception leaves it. A call that
//            fails writes no output and changes no tree, unless its comment says otherwise.
// Nulls      A null path is the empty path, and a context may always be null. Any other null pointer fails with
//            DATA_ERROR_GENERAL, unless the function's comment accepts it.
// Ownership  Arguments are only borrowed: the library copies what it keeps. Whatever it hands out is yours, to be
//            released once with the function named beside it and never with `free`. An output is overwritten without
//            being read or released, except for the handles marked "in/out".
// Texts      String values are zero-terminated UTF-16. Paths are UTF-8. Trait names are bytes, matched as they are.
// Numbers    No kind is ever converted into another: a dword can't be read as an sdword or a qword. A byte or an sbyte
//            is passed as an int, of which the low 8 bits count. Any nonzero int is true; answers are 0 or 1.
// Paths      The empty path is the root. Inside a name, write "&d;" for '.' and "&c;" for '^'. There are two forms:
//              lookup path  "users.0.name"  Finds a unit by property names and array indexes. A leading '.' is
//                                           optional, and '^' separates as '.' does.
//              put path     ".user.name"    Says where to store a unit: property names only, each after a '.'. Missing
//                                           composites on the way are created. It can't lead into an array.
//            A path is a lookup path unless the function's comment says otherwise. A function that "writes back" reads
//            a unit and stores a changed copy in its place, so its path must name the same place in both forms.
// Threads    A handle, a context or a blob is for one thread at a time. Different ones may be used on different threads
//            at once.
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
namespace Ryn {
namespace Construction {
class UnitFactory;
}
}  // namespace Ryn

extern "C" {
#endif

// ---- Codes and types ------------------------------------------------------------------------------------------------

typedef uint32_t DataErrorCode;

#define DATA_OK 0U
#define DATA_ERROR_OUT_OF_MEMORY 0xFFF2U
#define DATA_ERROR_GENERAL 0xFA0001U        // A bad argument, a tree too deep for the stack, or anything else.
#define DATA_ERROR_TYPE_MISMATCH 0xFA000AU  // The unit is of another kind than the call needs.
#define DATA_ERROR_NULL_UNIT 0xFA000BU      // There is no unit where one must be stored.
#define DATA_ERROR_MERGE_FAILED 0xFA000CU   // The diff is no diff, or doesn't fit the tree.
#define DATA_ERROR_PROPERTY_NOT_FOUND 0xFA000DU
#define DATA_ERROR_OUT_OF_RANGE 0xFA000FU      // An index past the end, also in a path; a length that no int can hold.
#define DATA_ERROR_DIFFERENT_TYPES 0xFA0011U   // Consolidation met two values of different kinds.
#define DATA_ERROR_BRANCH_NOT_FOUND 0xFA001BU  // The path leads to no unit, or the handle is empty.
#define DATA_ERROR_TRAIT_NOT_UNIQUE 0xFA001CU
#define DATA_ERROR_TRAIT_NOT_FOUND 0xFA001DU
#define DATA_ERROR_CORRUPTED_STREAM 0xFA0021U

// Owns one tree. It is empty only where a failed diff, merge or consolidation left it so.
typedef struct DataUnitHandle DataUnitHandle;

// Says who is calling. Handles remember the context that they were made with, for debugging.
typedef struct DataContext DataContext;

// Bytes that never change: a serialised tree, or an error value in its flat form. Where an error value is expected, a
// blob that holds anything else stands for "no error".
typedef struct DataBlob DataBlob;

typedef struct DataGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
} DataGuid;

// The unit at a lookup path of a handle.
typedef struct DataUnitRef {
  const DataUnitHandle* handle;
  const char* path;
} DataUnitRef;

#pragma GCC visibility push(default)

// ---- The library, contexts and handles ------------------------------------------------------------------------------

// Neither call is needed: the library is ready once it is loaded. The first ignores `reserved` and stores 0.
DataErrorCode Data_Initialize(void* reserved, uint64_t* result);
DataErrorCode Data_Shutdown(void);

// A null name is empty. The tag is both the creation tag and the holder tag. Release with Data_DeleteDataContext.
DataErrorCode Data_CreateDataContext(uint64_t creationTag, const char16_t* executableName, const char16_t* moduleName,
                                     DataContext** context);

// Accepts null. Handles made with the context may outlive it.
DataErrorCode Data_DeleteDataContext(DataContext* context);

// Both do nothing if either argument is null. The second replaces what the handle remembers of its context.
DataErrorCode Data_CopyDataContextHolderTag(DataContext* destination, const DataContext* source);
DataErrorCode Data_UpdateContext(DataUnitHandle* handle, const DataContext* context);

// Describes the context that the handle remembers; accepts a null handle. The text has NO terminator, and `length`
// counts its code units. Release with Data_FreeString.
DataErrorCode Data_ExtractDebugInfo(const DataUnitHandle* handle, char16_t** text, int* length);

// Releases the handle and its tree. Accepts null.
DataErrorCode Data_FreeUnit(DataUnitHandle* handle);

#ifdef __cplusplus
// The way into the object interface of "ryn/construction/unit_factory.h". The library owns the factory, which is null
// only if memory ran out during loading. Destroy its units before the library is unloaded; no `Data_` function takes
// them. Does nothing if `factory` is null.
void GetRynViewUnitFactory(Ryn::Construction::UnitFactory** factory);
#else
// The same for C, which can only pass the address on.
void GetRynViewUnitFactory(void** factory);
#endif

// ---- New handles ----------------------------------------------------------------------------------------------------

// Each makes a handle whose root is one new unit. Release with Data_FreeUnit.
DataErrorCode Data_AllocNilUnit(DataUnitHandle** handle, const DataContext* context);
DataErrorCode Data_AllocCompositeUnit(DataUnitHandle** handle, const DataContext* context);
DataErrorCode Data_AllocArrayUnit(DataUnitHandle** handle, const DataContext* context);
DataErrorCode Data_AllocBoolUnit(DataUnitHandle** handle, int value, const DataContext* context);
DataErrorCode Data_AllocByteUnit(DataUnitHandle** handle, int value, const DataContext* context);
DataErrorCode Data_AllocSByteUnit(DataUnitHandle** handle, int value, const DataContext* context);
DataErrorCode Data_AllocDWordUnit(DataUnitHandle** handle, uint32_t value, const DataContext* context);
DataErrorCode Data_AllocSDWordUnit(DataUnitHandle** handle, int32_t value, const DataContext* context);
DataErrorCode Data_AllocQWordUnit(DataUnitHandle** handle, uint64_t value, const DataContext* context);
DataErrorCode Data_AllocSQWordUnit(DataUnitHandle** handle, int64_t value, const DataContext* context);
DataErrorCode Data_AllocStringUnit(DataUnitHandle** handle, const char16_t* value, const DataContext* context);
DataErrorCode Data_AllocGuidUnit(DataUnitHandle** handle, const DataGuid* value, const DataContext* context);
DataErrorCode Data_AllocErrorUnit(DataUnitHandle** handle, const DataBlob* value, const DataContext* context);

// A deep copy, with traits. A source path that finds nothing gives DATA_ERROR_GENERAL. Release with Data_FreeUnit.
DataErrorCode Data_CopyUnit(DataUnitHandle** handle, const DataUnitHandle* sourceHandle, const char* sourcePath,
                            const DataContext* context);

// ---- Values ---------------------------------------------------------------------------------------------------------

// Release a string with Data_FreeString, and an error with Data_FreeBlob.
DataErrorCode Data_GetBoolValue(const DataUnitHandle* handle, const char* path, int* value, const DataContext* context);
DataErrorCode Data_GetByteValue(const DataUnitHandle* handle, const char* path, uint8_t* value,
                                const DataContext* context);
DataErrorCode Data_GetSByteValue(const DataUnitHandle* handle, const char* path, int8_t* value,
                                 const DataContext* context);
DataErrorCode Data_GetDWordValue(const DataUnitHandle* handle, const char* path, uint32_t* value,
                                 const DataContext* context);
DataErrorCode Data_GetSDWordValue(const DataUnitHandle* handle, const char* path, int32_t* value,
                                  const DataContext* context);
DataErrorCode Data_GetQWordValue(const DataUnitHandle* handle, const char* path, uint64_t* value,
                                 const DataContext* context);
DataErrorCode Data_GetSQWordValue(const DataUnitHandle* handle, const char* path, int64_t* value,
                                  const DataContext* context);
DataErrorCode Data_GetStringValue(const DataUnitHandle* handle, const char* path, char16_t** value,
                                  const DataContext* context);
DataErrorCode Data_GetGuidValue(const DataUnitHandle* handle, const char* path, DataGuid* value,
                                const DataContext* context);
DataErrorCode Data_GetErrorValue(const DataUnitHandle* handle, const char* path, DataBlob** value,
                                 const DataContext* context);

// Each stores a new unit at a put path. What was there goes, with its traits and everything below it.
//
// Data_SetUnitValue stores a deep copy, and the source may lie in the same tree. If the source path finds nothing, it
// REMOVES the target, as Data_ResetValue does.
DataErrorCode Data_SetNilValue(DataUnitHandle* handle, const char* path, const DataContext* context);
DataErrorCode Data_SetCompositeValue(DataUnitHandle* handle, const char* path, const DataContext* context);
DataErrorCode Data_SetArrayValue(DataUnitHandle* handle, const char* path, const DataContext* context);
DataErrorCode Data_SetBoolValue(DataUnitHandle* handle, const char* path, int value, const DataContext* context);
DataErrorCode Data_SetByteValue(DataUnitHandle* handle, const char* path, int value, const DataContext* context);
DataErrorCode Data_SetSByteValue(DataUnitHandle* handle, const char* path, int value, const DataContext* context);
DataErrorCode Data_SetDWordValue(DataUnitHandle* handle, const char* path, uint32_t value, const DataContext* context);
DataErrorCode Data_SetSDWordValue(DataUnitHandle* handle, const char* path, int32_t value, const DataContext* context);
DataErrorCode Data_SetQWordValue(DataUnitHandle* handle, const char* path, uint64_t value, const DataContext* context);
DataErrorCode Data_SetSQWordValue(DataUnitHandle* handle, const char* path, int64_t value, const DataContext* context);
DataErrorCode Data_SetStringValue(DataUnitHandle* handle, const char* path, const char16_t* value,
                                  const DataContext* context);
DataErrorCode Data_SetGuidValue(DataUnitHandle* handle, const char* path, const DataGuid* value,
                                const DataContext* context);
DataErrorCode Data_SetErrorValue(DataUnitHandle* handle, const char* path, const DataBlob* value,
                                 const DataContext* context);
DataErrorCode Data_SetUnitValue(DataUnitHandle* handle, const char* path, const DataUnitHandle* sourceHandle,
                                const char* sourcePath, const DataContext* context);

// Removes a property. Fails if the path finds nothing, or finds the root, an array element or a trait; it reads '^' as
// Data_HasValue does.
DataErrorCode Data_ResetValue(DataUnitHandle* handle, const char* path);

// ---- Inspection -----------------------------------------------------------------------------------------------------

// A path that finds nothing is a failure, not a "no".
DataErrorCode Data_IsNilValue(const DataUnitHandle* handle, const char* path, int* result);
DataErrorCode Data_IsCompositeValue(const DataUnitHandle* handle, const char* path, int* result);
DataErrorCode Data_IsArrayValue(const DataUnitHandle* handle, const char* path, int* result);

// Here a name after '^' is a trait. The call fails, rather than answer 0, if that trait is absent or repeated, and if
// an index is past the end of its array.
DataErrorCode Data_HasValue(const DataUnitHandle* handle, const char* path, int* result);

// Gives -1, 0 or 1: kinds decide, then values, then traits. A null handle, or a path that finds nothing, is less than
// any unit. Don't sort by it: among composites the order has cycles.
DataErrorCode Data_CompareUnit(const DataUnitHandle* a, const char* pathA, const DataUnitHandle* b, const char* pathB,
                               int* result);

// Indented text for people. It has NO terminator, and `length` counts its code units. Release with Data_FreeString.
DataErrorCode Data_DumpUnit(const DataUnitHandle* handle, char16_t** text, int* length);
DataErrorCode Data_DumpBranch(const DataUnitHandle* handle, const char* path, char16_t** text, int* length);

// ---- Blobs, and releasing what was handed out -----------------------------------------------------------------------

// Release with Data_FreeBlob.
DataErrorCode Data_Serialize(const DataUnitHandle* handle, DataBlob** blob);

// Takes bytes from anywhere. `handle` is in/out: a handle that is there gets the new tree, and null is replaced by a
// new handle. Release that with Data_FreeUnit.
DataErrorCode Data_Deserialize(DataUnitHandle** handle, const void* data, uint32_t size, const DataContext* context);

// Lends the bytes until the blob is released. If `size` is null the call fails, but has already written `data`.
DataErrorCode Data_GetBlobContent(const DataBlob* blob, const uint8_t** data, int* size);

// Unlike the other release functions, these two fail for null.
DataErrorCode Data_FreeBlob(DataBlob* blob);
DataErrorCode Data_FreeString(char16_t* text);

// For the arrays of Data_Get...TraitValues. They accept null.
DataErrorCode Data_FreeBoolArray(int* values);
DataErrorCode Data_FreeByteArray(uint8_t* values);
DataErrorCode Data_FreeSByteArray(int8_t* values);
DataErrorCode Data_FreeDWordArray(uint32_t* values);
DataErrorCode Data_FreeSDWordArray(int32_t* values);
DataErrorCode Data_FreeQWordArray(uint64_t* values);
DataErrorCode Data_FreeSQWordArray(int64_t* values);
DataErrorCode Data_FreeGuidArray(DataGuid* values);

// These release the items too, skipping null ones. They accept a null array only with a count of 0.
DataErrorCode Data_FreeStringArray(char16_t** values, uint32_t count);
DataErrorCode Data_FreeErrorArray(DataBlob** values, uint32_t count);

// ---- Two trees ------------------------------------------------------------------------------------------------------

// Diff gives the tree that turns a into b. Merge applies such a diff, b, to a. Consolidate lays b over a copy of a; for
// an empty handle a it copies b. It assigns values only inside composites and arrays: a number or a text that stands at
// `pathA` itself keeps its value. Any of the three handles may be the same.
//
// `result` is in/out: a handle that is there gets the new tree, and null is replaced by a new handle BEFORE the work
// starts. So a call that fails can leave you an empty handle. Release it with Data_FreeUnit either way.
DataErrorCode Data_Diff(const DataUnitHandle* a, const char* pathA, const DataUnitHandle* b, const char* pathB,
                        DataUnitHandle** result, const DataContext* context);
DataErrorCode Data_Merge(const DataUnitHandle* a, const char* pathA, const DataUnitHandle* b, const char* pathB,
                         DataUnitHandle** result, const DataContext* context);
DataErrorCode Data_Consolidate(const DataUnitHandle* a, const char* pathA, const DataUnitHandle* b, const char* pathB,
                               DataUnitHandle** result, const DataContext* context);

// These write the result back at `pathA`.
DataErrorCode Data_InplaceMerge(DataUnitHandle* a, const char* pathA, const DataUnitHandle* b, const char* pathB,
                                const DataContext* context);
DataErrorCode Data_InplaceConsolidate(DataUnitHandle* a, const char* pathA, const DataUnitHandle* b, const char* pathB,
                                      const DataContext* context);

// ---- Asking about traits --------------------------------------------------------------------------------------------

// A unit may have several traits of one name. These two see traits of every kind.
DataErrorCode Data_HasTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int* result);
DataErrorCode Data_CountTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName, int* count);

// The values of all traits of the name, in ascending order. One trait of another kind fails the call. Release the
// array with the Data_Free...Array of its kind, even if the count is 0.
DataErrorCode Data_GetBoolTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                      int** values, int* count, const DataContext* context);
DataErrorCode Data_GetByteTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                      uint8_t** values, int* count, const DataContext* context);
DataErrorCode Data_GetSByteTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                       int8_t** values, int* count, const DataContext* context);
DataErrorCode Data_GetDWordTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                       uint32_t** values, int* count, const DataContext* context);
DataErrorCode Data_GetSDWordTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                        int32_t** values, int* count, const DataContext* context);
DataErrorCode Data_GetQWordTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                       uint64_t** values, int* count, const DataContext* context);
DataErrorCode Data_GetSQWordTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                        int64_t** values, int* count, const DataContext* context);
DataErrorCode Data_GetStringTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                        char16_t*** values, int* count, const DataContext* context);
DataErrorCode Data_GetGuidTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                      DataGuid** values, int* count, const DataContext* context);
DataErrorCode Data_GetErrorTraitValues(const DataUnitHandle* handle, const char* path, const char* traitName,
                                       DataBlob*** values, int* count, const DataContext* context);

// Whether a trait of the name holds the value; "Composite" and "Array" ask for an empty one. The traits that the
// trait's own unit bears are ignored.
DataErrorCode Data_HasNilTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int* result,
                               const DataContext* context);
DataErrorCode Data_HasCompositeTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int* result,
                                     const DataContext* context);
DataErrorCode Data_HasArrayTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int* result,
                                 const DataContext* context);
DataErrorCode Data_HasBoolTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                int* result, const DataContext* context);
DataErrorCode Data_HasByteTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                int* result, const DataContext* context);
DataErrorCode Data_HasSByteTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                 int* result, const DataContext* context);
DataErrorCode Data_HasDWordTrait(const DataUnitHandle* handle, const char* path, const char* traitName, uint32_t value,
                                 int* result, const DataContext* context);
DataErrorCode Data_HasSDWordTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int32_t value,
                                  int* result, const DataContext* context);
DataErrorCode Data_HasQWordTrait(const DataUnitHandle* handle, const char* path, const char* traitName, uint64_t value,
                                 int* result, const DataContext* context);
DataErrorCode Data_HasSQWordTrait(const DataUnitHandle* handle, const char* path, const char* traitName, int64_t value,
                                  int* result, const DataContext* context);
DataErrorCode Data_HasStringTrait(const DataUnitHandle* handle, const char* path, const char* traitName,
                                  const char16_t* value, int* result, const DataContext* context);
DataErrorCode Data_HasGuidTrait(const DataUnitHandle* handle, const char* path, const char* traitName,
                                const DataGuid* value, int* result, const DataContext* context);
DataErrorCode Data_HasErrorTrait(const DataUnitHandle* handle, const char* path, const char* traitName,
                                 const DataBlob* value, int* result, const DataContext* context);
DataErrorCode Data_HasUnitTrait(const DataUnitHandle* handle, const char* path, const char* traitName,
                                const DataUnitHandle* valueHandle, const char* valuePath, int* result,
                                const DataContext* context);

// ---- Changing traits ------------------------------------------------------------------------------------------------

// Adding a trait that the unit already has succeeds and changes nothing. Data_AddUnitTrait adds a deep copy; a value
// path that finds nothing gives DATA_ERROR_NULL_UNIT.
DataErrorCode Data_AddNilTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                               const DataContext* context);
DataErrorCode Data_AddCompositeTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                     const DataContext* context);
DataErrorCode Data_AddArrayTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                 const DataContext* context);
DataErrorCode Data_AddBoolTrait(DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                const DataContext* context);
DataErrorCode Data_AddByteTrait(DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                const DataContext* context);
DataErrorCode Data_AddSByteTrait(DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                 const DataContext* context);
DataErrorCode Data_AddDWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, uint32_t value,
                                 const DataContext* context);
DataErrorCode Data_AddSDWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, int32_t value,
                                  const DataContext* context);
DataErrorCode Data_AddQWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, uint64_t value,
                                 const DataContext* context);
DataErrorCode Data_AddSQWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, int64_t value,
                                  const DataContext* context);
DataErrorCode Data_AddStringTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                  const char16_t* value, const DataContext* context);
DataErrorCode Data_AddGuidTrait(DataUnitHandle* handle, const char* path, const char* traitName, const DataGuid* value,
                                const DataContext* context);
DataErrorCode Data_AddErrorTrait(DataUnitHandle* handle, const char* path, const char* traitName, const DataBlob* value,
                                 const DataContext* context);
DataErrorCode Data_AddUnitTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                const DataUnitHandle* valueHandle, const char* valuePath, const DataContext* context);

// Each removes the traits of the name that equal the value; finding none is no failure. Here the traits of the trait's
// own unit do count, so only Data_RemoveUnitTrait can remove a trait that bears any.
//
// They write back, so they can't reach a unit inside an array.
DataErrorCode Data_RemoveNilTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                  const DataContext* context);
DataErrorCode Data_RemoveCompositeTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                        const DataContext* context);
DataErrorCode Data_RemoveArrayTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                    const DataContext* context);
DataErrorCode Data_RemoveBoolTrait(DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                   const DataContext* context);
DataErrorCode Data_RemoveByteTrait(DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                   const DataContext* context);
DataErrorCode Data_RemoveSByteTrait(DataUnitHandle* handle, const char* path, const char* traitName, int value,
                                    const DataContext* context);
DataErrorCode Data_RemoveDWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, uint32_t value,
                                    const DataContext* context);
DataErrorCode Data_RemoveSDWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, int32_t value,
                                     const DataContext* context);
DataErrorCode Data_RemoveQWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, uint64_t value,
                                    const DataContext* context);
DataErrorCode Data_RemoveSQWordTrait(DataUnitHandle* handle, const char* path, const char* traitName, int64_t value,
                                     const DataContext* context);
DataErrorCode Data_RemoveStringTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                     const char16_t* value, const DataContext* context);
DataErrorCode Data_RemoveGuidTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                   const DataGuid* value, const DataContext* context);
DataErrorCode Data_RemoveErrorTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                    const DataBlob* value, const DataContext* context);
DataErrorCode Data_RemoveUnitTrait(DataUnitHandle* handle, const char* path, const char* traitName,
                                   const DataUnitHandle* valueHandle, const char* valuePath,
                                   const DataContext* context);

// Adds deep copies of the source's traits. If it fails on the way, those already added stay.
DataErrorCode Data_CopyTraits(DataUnitHandle* handle, const char* path, const DataUnitHandle* sourceHandle,
                              const char* sourcePath, const DataContext* context);

// ---- Reading arrays -------------------------------------------------------------------------------------------------

// From here on, `path` must lead to an array, or the call gives DATA_ERROR_GENERAL.
//
// Boolean arrays hold DWORDS. Every "Bool" function below is its "DWord" twin under another name: 5 stays 5, and an
// element of kind boolean is a type mismatch.

DataErrorCode Data_CountArrayValues(const DataUnitHandle* handle, const char* path, int* count);
DataErrorCode Data_HasArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, int* result);

// Release a string with Data_FreeString, and an error with Data_FreeBlob.
DataErrorCode Data_GetBoolArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, uint32_t* value,
                                     const DataContext* context);
DataErrorCode Data_GetByteArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, uint8_t* value,
                                     const DataContext* context);
DataErrorCode Data_GetSByteArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, int8_t* value,
                                      const DataContext* context);
DataErrorCode Data_GetDWordArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, uint32_t* value,
                                      const DataContext* context);
DataErrorCode Data_GetSDWordArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, int32_t* value,
                                       const DataContext* context);
DataErrorCode Data_GetQWordArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, uint64_t* value,
                                      const DataContext* context);
DataErrorCode Data_GetSQWordArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, int64_t* value,
                                       const DataContext* context);
DataErrorCode Data_GetStringArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, char16_t** value,
                                       const DataContext* context);
DataErrorCode Data_GetGuidArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, DataGuid* value,
                                     const DataContext* context);
DataErrorCode Data_GetErrorArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, DataBlob** value,
                                      const DataContext* context);

// The element serialised, ready for Data_Deserialize. Release with Data_FreeBlob.
DataErrorCode Data_GetUnitArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, DataBlob** blob);

// As Data_CompareUnit, but the element must exist.
DataErrorCode Data_CompareArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index,
                                     const DataUnitHandle* otherHandle, const char* otherPath, int* result);

DataErrorCode Data_IsNilArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, int* result);
DataErrorCode Data_IsCompositeArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, int* result);
DataErrorCode Data_IsArrayArrayValue(const DataUnitHandle* handle, const char* path, uint32_t index, int* result);

// ---- Appending to arrays --------------------------------------------------------------------------------------------

// If any of these fails on the way, the elements that it has already appended STAY.

// Each appends `count` empty units.
DataErrorCode Data_AddNilArrayValues(DataUnitHandle* handle, const char* path, uint32_t count,
                                     const DataContext* context);
DataErrorCode Data_AddCompositeArrayValues(DataUnitHandle* handle, const char* path, uint32_t count,
                                           const DataContext* context);
DataErrorCode Data_AddArrayArrayValues(DataUnitHandle* handle, const char* path, uint32_t count,
                                       const DataContext* context);

// Each appends one element for each item. `values` may be null if the count is 0. Data_AddUnitArrayValues appends deep
// copies, and each copy sees the elements appended before it.
DataErrorCode Data_AddBoolArrayValues(DataUnitHandle* handle, const char* path, const uint32_t* values, uint32_t count,
                                      const DataContext* context);
DataErrorCode Data_AddByteArrayValues(DataUnitHandle* handle, const char* path, const uint8_t* values, uint32_t count,
                                      const DataContext* context);
DataErrorCode Data_AddSByteArrayValues(DataUnitHandle* handle, const char* path, const int8_t* values, uint32_t count,
                                       const DataContext* context);
DataErrorCode Data_AddDWordArrayValues(DataUnitHandle* handle, const char* path, const uint32_t* values, uint32_t count,
                                       const DataContext* context);
DataErrorCode Data_AddSDWordArrayValues(DataUnitHandle* handle, const char* path, const int32_t* values, uint32_t count,
                                        const DataContext* context);
DataErrorCode Data_AddQWordArrayValues(DataUnitHandle* handle, const char* path, const uint64_t* values, uint32_t count,
                                       const DataContext* context);
DataErrorCode Data_AddSQWordArrayValues(DataUnitHandle* handle, const char* path, const int64_t* values, uint32_t count,
                                        const DataContext* context);
DataErrorCode Data_AddStringArrayValues(DataUnitHandle* handle, const char* path, const char16_t* const* values,
                                        uint32_t count, const DataContext* context);
DataErrorCode Data_AddGuidArrayValues(DataUnitHandle* handle, const char* path, const DataGuid* values, uint32_t count,
                                      const DataContext* context);
DataErrorCode Data_AddErrorArrayValues(DataUnitHandle* handle, const char* path, DataBlob* const* values,
                                       uint32_t count, const DataContext* context);
DataErrorCode Data_AddUnitArrayValues(DataUnitHandle* handle, const char* path, const DataUnitRef* values,
                                      uint32_t count, const DataContext* context);

// A generator is called once, and calls `append(sink, value)` for each element. After an append has failed the later
// ones do nothing, and the failure is returned when the generator is done. It must not keep `sink`. It may call the
// library, but must not remove or replace the array or any unit above it.
typedef void (*DataBoolAppend)(void* sink, uint32_t value);
typedef void (*DataByteAppend)(void* sink, int value);
typedef void (*DataSByteAppend)(void* sink, int value);
typedef void (*DataDWordAppend)(void* sink, uint32_t value);
typedef void (*DataSDWordAppend)(void* sink, int32_t value);
typedef void (*DataQWordAppend)(void* sink, uint64_t value);
typedef void (*DataSQWordAppend)(void* sink, int64_t value);
typedef void (*DataStringAppend)(void* sink, const char16_t* value);
typedef void (*DataGuidAppend)(void* sink, const DataGuid* value);
typedef void (*DataErrorAppend)(void* sink, const DataBlob* value);

typedef void (*DataBoolGenerator)(void* user, void* sink, DataBoolAppend append);
typedef void (*DataByteGenerator)(void* user, void* sink, DataByteAppend append);
typedef void (*DataSByteGenerator)(void* user, void* sink, DataSByteAppend append);
typedef void (*DataDWordGenerator)(void* user, void* sink, DataDWordAppend append);
typedef void (*DataSDWordGenerator)(void* user, void* sink, DataSDWordAppend append);
typedef void (*DataQWordGenerator)(void* user, void* sink, DataQWordAppend append);
typedef void (*DataSQWordGenerator)(void* user, void* sink, DataSQWordAppend append);
typedef void (*DataStringGenerator)(void* user, void* sink, DataStringAppend append);
typedef void (*DataGuidGenerator)(void* user, void* sink, DataGuidAppend append);
typedef void (*DataErrorGenerator)(void* user, void* sink, DataErrorAppend append);

// `user` is passed on to the generator, and may be null.
DataErrorCode Data_GenerateBoolArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                           DataBoolGenerator generator, const DataContext* context);
DataErrorCode Data_GenerateByteArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                           DataByteGenerator generator, const DataContext* context);
DataErrorCode Data_GenerateSByteArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                            DataSByteGenerator generator, const DataContext* context);
DataErrorCode Data_GenerateDWordArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                            DataDWordGenerator generator, const DataContext* context);
DataErrorCode Data_GenerateSDWordArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                             DataSDWordGenerator generator, const DataContext* context);
DataErrorCode Data_GenerateQWordArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                            DataQWordGenerator generator, const DataContext* context);
DataErrorCode Data_GenerateSQWordArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                             DataSQWordGenerator generator, const DataContext* context);
DataErrorCode Data_GenerateStringArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                             DataStringGenerator generator, const DataContext* context);
DataErrorCode Data_GenerateGuidArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                           DataGuidGenerator generator, const DataContext* context);
DataErrorCode Data_GenerateErrorArrayValues(DataUnitHandle* handle, const char* path, void* user,
                                            DataErrorGenerator generator, const DataContext* context);

// ---- Changing and searching arrays ----------------------------------------------------------------------------------

// Each replaces one element, with its traits. An index past the end gives DATA_ERROR_GENERAL here, and so does a value
// path that finds nothing.
DataErrorCode Data_SetNilArrayValue(DataUnitHandle* handle, const char* path, uint32_t index,
                                    const DataContext* context);
DataErrorCode Data_SetCompositeArrayValue(DataUnitHandle* handle, const char* path, uint32_t index,
                                          const DataContext* context);
DataErrorCode Data_SetArrayArrayValue(DataUnitHandle* handle, const char* path, uint32_t index,
                                      const DataContext* context);
DataErrorCode Data_SetBoolArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, uint32_t value,
                                     const DataContext* context);
DataErrorCode Data_SetByteArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, int value,
                                     const DataContext* context);
DataErrorCode Data_SetSByteArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, int value,
                                      const DataContext* context);
DataErrorCode Data_SetDWordArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, uint32_t value,
                                      const DataContext* context);
DataErrorCode Data_SetSDWordArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, int32_t value,
                                       const DataContext* context);
DataErrorCode Data_SetQWordArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, uint64_t value,
                                      const DataContext* context);
DataErrorCode Data_SetSQWordArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, int64_t value,
                                       const DataContext* context);
DataErrorCode Data_SetStringArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, const char16_t* value,
                                       const DataContext* context);
DataErrorCode Data_SetGuidArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, const DataGuid* value,
                                     const DataContext* context);
DataErrorCode Data_SetErrorArrayValue(DataUnitHandle* handle, const char* path, uint32_t index, const DataBlob* value,
                                      const DataContext* context);
DataErrorCode Data_SetUnitArrayValue(DataUnitHandle* handle, const char* path, uint32_t index,
                                     const DataUnitHandle* valueHandle, const char* valuePath,
                                     const DataContext* context);

// Whether an element equals the value; "Composite" and "Array" ask for an empty one. Traits count, so only
// Data_ArrayIncludesUnit can find an element that bears any.
DataErrorCode Data_ArrayIncludesNil(const DataUnitHandle* handle, const char* path, int* result,
                                    const DataContext* context);
DataErrorCode Data_ArrayIncludesComposite(const DataUnitHandle* handle, const char* path, int* result,
                                          const DataContext* context);
DataErrorCode Data_ArrayIncludesArray(const DataUnitHandle* handle, const char* path, int* result,
                                      const DataContext* context);
DataErrorCode Data_ArrayIncludesBool(const DataUnitHandle* handle, const char* path, uint32_t value, int* result,
                                     const DataContext* context);
DataErrorCode Data_ArrayIncludesByte(const DataUnitHandle* handle, const char* path, int value, int* result,
                                     const DataContext* context);
DataErrorCode Data_ArrayIncludesSByte(const DataUnitHandle* handle, const char* path, int value, int* result,
                                      const DataContext* context);
DataErrorCode Data_ArrayIncludesDWord(const DataUnitHandle* handle, const char* path, uint32_t value, int* result,
                                      const DataContext* context);
DataErrorCode Data_ArrayIncludesSDWord(const DataUnitHandle* handle, const char* path, int32_t value, int* result,
                                       const DataContext* context);
DataErrorCode Data_ArrayIncludesQWord(const DataUnitHandle* handle, const char* path, uint64_t value, int* result,
                                      const DataContext* context);
DataErrorCode Data_ArrayIncludesSQWord(const DataUnitHandle* handle, const char* path, int64_t value, int* result,
                                       const DataContext* context);
DataErrorCode Data_ArrayIncludesString(const DataUnitHandle* handle, const char* path, const char16_t* value,
                                       int* result, const DataContext* context);
DataErrorCode Data_ArrayIncludesGuid(const DataUnitHandle* handle, const char* path, const DataGuid* value, int* result,
                                     const DataContext* context);
DataErrorCode Data_ArrayIncludesError(const DataUnitHandle* handle, const char* path, const DataBlob* value,
                                      int* result, const DataContext* context);
DataErrorCode Data_ArrayIncludesUnit(const DataUnitHandle* handle, const char* path, const DataUnitHandle* valueHandle,
                                     const char* valuePath, int* result, const DataContext* context);

// Elements can't be removed. These two ignore their arguments and ALWAYS fail with DATA_ERROR_GENERAL.
DataErrorCode Data_RemoveLastArrayValues(DataUnitHandle* handle, const char* path, uint32_t count);
DataErrorCode Data_RemoveArrayValue(DataUnitHandle* handle, const char* path, uint32_t index);

#pragma GCC visibility pop

#ifdef __cplusplus
}
#endif
