#pragma once
// Building blocks of every stored workbench object. Each routine takes the stream
// first and (where it serves both directions) an IsWriting flag, so one Serialize
// routine loads and saves with the same field order. Integers and floats are
// little-endian; strings are stored in Windows-1251 and kept in UTF-8.
//
//   StreamData(s, w, p, n)         n raw bytes
//   StreamValue(s, w, v)           one arithmetic value (uint8_t, int16_t, double, ...)
//   ReadStreamInt / WriteStreamInt one int32
//   ReadStreamString / WriteStreamString   int32 length L, then L bytes (L <= 0: empty)
//   StreamStrings(s, w, list)      int32 count, then that many strings
//   StreamShortString(s, w, text)  a 256-byte field: length byte and up to 255 characters
//   StreamClassRef(s, w, cls[, base])  a class name in a 256-byte field; reading looks it up
//                                  in the class registry (EClassNotFound; with a base only
//                                  registered concrete classes descending from it)
//
// Reading checks every length and count against the bytes that remain first:
// too large is EUnknownFile; a short read is EReadError.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Units/ByteOrder.h"
#include "Units/Classes.h"
#include "Units/Streams.h"

namespace Units {

using TStrings = std::vector<std::string>;

void StreamData(TStream& stream, bool isWriting, void* data, size_t n);

template <class T>
void StreamValue(TStream& stream, bool isWriting, T& value) {
  static_assert(std::is_arithmetic_v<T>);
  uint8_t bytes[sizeof(T)];
  if (isWriting) {
    PutLE<T>(bytes, value);
    stream.WriteBuffer(bytes, sizeof(T));
  } else {
    stream.ReadBuffer(bytes, sizeof(T));
    value = GetLE<T>(bytes);
  }
}

int32_t ReadStreamInt(TStream& stream);
void WriteStreamInt(TStream& stream, int32_t value);

void ReadStreamString(TStream& stream, std::string& value);
void WriteStreamString(TStream& stream, const std::string& value);

void ReadStreamStrings(TStream& stream, TStrings& list);
void WriteStreamStrings(TStream& stream, const TStrings& list);
void StreamStrings(TStream& stream, bool isWriting, TStrings& list);

inline constexpr size_t ShortStringFieldSize = 256;
// Text longer than 255 characters is cut; bytes behind the text are written as 0.
void StreamShortString(TStream& stream, bool isWriting, std::string& text);

void StreamClassRef(TStream& stream, bool isWriting, const TMetaClass*& cls);
void StreamClassRef(TStream& stream, bool isWriting, const TMetaClass*& cls, const TMetaClass& base);

}  // namespace Units
