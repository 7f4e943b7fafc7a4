// The order of the formula language's text comparisons ("<" and its kin in both evaluators, the text
// values of the tree calculator): the GBK byte order of Gbk.h's CompareText with letter case significant.
#pragma once

#include <string_view>

namespace qs::enc {

// <0, 0, >0 by the bytes of the two texts' GBK forms: "啊" (B0A1) < "中" (D6D0), "B" < "a".
int CompareBytesGbk(std::string_view utf8a, std::string_view utf8b);

}  // namespace qs::enc
