// A tour of the C interface: build a record, send it through bytes, and carry a change over as a diff.
//
//   cc record.c $(pkg-config --cflags --libs ryn)
#include <ryn/dll/api.h>
#include <stdio.h>
#include <stdlib.h>

#define CHECK(call) Check(call, #call)

static void Check(DataErrorCode code, const char* call) {
  if (code == DATA_OK)
    return;
  fprintf(stderr, "%s failed with 0x%X\n", call, code);
  exit(EXIT_FAILURE);
}

// A dump is UTF-16 without a terminator. Ours are all ASCII.
static void Print(const char* title, const DataUnitHandle* handle) {
  char16_t* text;
  int length;
  CHECK(Data_DumpUnit(handle, &text, &length));
  printf("%s:\n", title);
  for (int i = 0; i < length; ++i)
    putchar(text[i] < 0x80 ? text[i] : '?');
  putchar('\n');
  CHECK(Data_FreeString(text));
}

int main(void) {
  // The last argument of most calls is a context, which is optional.
  DataUnitHandle* record;
  const uint32_t ports[] = {80, 443};
  CHECK(Data_AllocCompositeUnit(&record, NULL));
  CHECK(Data_SetStringValue(record, ".name", u"gateway", NULL));
  CHECK(Data_SetDWordValue(record, ".limits.timeout", 30, NULL));
  CHECK(Data_AddStringTrait(record, ".limits.timeout", "unit", u"seconds", NULL));
  CHECK(Data_SetArrayValue(record, ".ports", NULL));
  CHECK(Data_AddDWordArrayValues(record, ".ports", ports, 2, NULL));
  Print("The record", record);

  // To bytes and back. A handle that receives a tree must start as NULL, or as a handle to reuse.
  DataBlob* blob;
  const uint8_t* bytes;
  int size;
  DataUnitHandle* received = NULL;
  CHECK(Data_Serialize(record, &blob));
  CHECK(Data_GetBlobContent(blob, &bytes, &size));
  CHECK(Data_Deserialize(&received, bytes, size, NULL));

  DataUnitHandle* changed;
  CHECK(Data_CopyUnit(&changed, record, "", NULL));
  CHECK(Data_SetStringValue(changed, ".name", u"proxy", NULL));
  CHECK(Data_SetBoolValue(changed, ".enabled", 1, NULL));

  DataUnitHandle* diff = NULL;
  CHECK(Data_Diff(record, "", changed, "", &diff, NULL));
  Print("The diff to a changed copy", diff);

  int order;
  CHECK(Data_InplaceMerge(received, "", diff, "", NULL));
  CHECK(Data_CompareUnit(received, "", changed, "", &order));
  Print("The record, read back from its bytes and merged with the diff", received);
  printf("It %s the changed copy.\n", order == 0 ? "equals" : "differs from");

  const DataErrorCode refusal = Data_Deserialize(&received, bytes, size / 2, NULL);
  printf("Reading only %d of the %d bytes fails with 0x%X.\n", size / 2, size, refusal);

  Data_FreeUnit(diff);
  Data_FreeUnit(changed);
  Data_FreeUnit(received);
  Data_FreeBlob(blob);
  Data_FreeUnit(record);
  return order == 0 && refusal == DATA_ERROR_CORRUPTED_STREAM ? EXIT_SUCCESS : EXIT_FAILURE;
}
