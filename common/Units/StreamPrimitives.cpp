/*
 * Moves raw data, strings, string lists and class names between memory and a TStream. Strings and
 * lists are stored behind a count, and the readers compare it with the bytes that remain before
 * they reserve memory, so a damaged count cannot cause a huge allocation. The stored data carries
 * no type marks, so reading must follow the field order and sizes of writing.
 */
#include "Units/StreamPrimitives.h"

#include <cstring>

#include "Units/Win1251.h"

namespace Units {

void StreamData(TStream& stream, bool isWriting, void* data, size_t n) {
  if (isWriting)
    stream.WriteBuffer(data, n);
  else
    stream.ReadBuffer(data, n);
}

int32_t ReadStreamInt(TStream& stream) {
  int32_t v = 0;
  StreamValue(stream, false, v);
  return v;
}

void WriteStreamInt(TStream& stream, int32_t value) { StreamValue(stream, true, value); }

// value is cleared first, so it is empty after a length of zero or less and also when a check or
// read throws.
void ReadStreamString(TStream& stream, std::string& value) {
  value.clear();
  int32_t length = ReadStreamInt(stream);
  if (length <= 0) return;
  if (static_cast<uint64_t>(length) > stream.Remaining()) throw EUnknownFile();
  std::string bytes(static_cast<size_t>(length), '\0');
  stream.ReadBuffer(bytes.data(), bytes.size());
  value = Cp1251ToUtf8(bytes);
}

void WriteStreamString(TStream& stream, const std::string& value) {
  // Converted before the length is taken, because the length counts stored bytes: a Cyrillic
  // letter is two bytes in UTF-8 but one in Windows-1251.
  std::string bytes = Utf8ToCp1251(value);
  if (bytes.size() > 0x7FFFFFFF) throw EWriteError();
  WriteStreamInt(stream, static_cast<int32_t>(bytes.size()));
  stream.WriteBuffer(bytes.data(), bytes.size());
}

void ReadStreamStrings(TStream& stream, TStrings& list) {
  int32_t count = ReadStreamInt(stream);
  // Every string takes at least its four length bytes.
  if (count > 0 && static_cast<uint64_t>(count) * 4 > stream.Remaining()) throw EUnknownFile();
  // Filled aside and moved over at the end, so list keeps its old content when a string fails to
  // read. A negative count gives an empty list.
  TStrings read;
  read.reserve(count > 0 ? static_cast<size_t>(count) : 0);
  for (int32_t i = 0; i < count; ++i) {
    std::string s;
    ReadStreamString(stream, s);
    read.push_back(std::move(s));
  }
  list = std::move(read);
}

void WriteStreamStrings(TStream& stream, const TStrings& list) {
  WriteStreamInt(stream, static_cast<int32_t>(list.size()));
  for (const std::string& s : list) WriteStreamString(stream, s);
}

void StreamStrings(TStream& stream, bool isWriting, TStrings& list) {
  if (isWriting)
    WriteStreamStrings(stream, list);
  else
    ReadStreamStrings(stream, list);
}

// Transfers the whole field whatever the text length: "ABC" is the byte 3, three letters and 252
// zeros.
void StreamShortString(TStream& stream, bool isWriting, std::string& text) {
  uint8_t field[ShortStringFieldSize] = {};
  if (isWriting) {
    std::string bytes = Utf8ToCp1251(text);
    if (bytes.size() > ShortStringMax) bytes.resize(ShortStringMax);
    field[0] = static_cast<uint8_t>(bytes.size());
    std::memcpy(field + 1, bytes.data(), bytes.size());
    stream.WriteBuffer(field, sizeof field);
  } else {
    stream.ReadBuffer(field, sizeof field);
    // The length byte cannot exceed 255, which is just the room behind it, so it needs no range
    // check.
    text = Cp1251ToUtf8(std::string(reinterpret_cast<const char*>(field + 1), field[0]));
  }
}

namespace {
std::string ReadClassName(TStream& stream) {
  std::string name;
  StreamShortString(stream, false, name);
  return name;
}
}  // namespace

void StreamClassRef(TStream& stream, bool isWriting, const TMetaClass*& cls) {
  if (isWriting) {
    // A null class is stored as an empty name.
    std::string name = cls ? cls->Name() : std::string();
    StreamShortString(stream, true, name);
  } else {
    cls = &GetClass(ReadClassName(stream));
  }
}

// base counts only when reading. cls is assigned after the lookup returns, so it keeps its value
// when the lookup throws.
void StreamClassRef(TStream& stream, bool isWriting, const TMetaClass*& cls, const TMetaClass& base) {
  if (isWriting) {
    StreamClassRef(stream, true, cls);
  } else {
    cls = &GetClassOf(ReadClassName(stream), base);
  }
}

}  // namespace Units
