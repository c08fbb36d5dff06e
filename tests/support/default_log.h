// The log beside a program where the in-memory Windows starts it by default
// (fake::kDefaultModulePath's folder): the log each program's tests write or
// read unless they say otherwise. No test framework here, for the fuzzers.
#pragma once

namespace fake {

constexpr char16_t kDefaultLog[] = u"C:\\Tools\\Registro de Arranques.txt";

}  // namespace fake
