// Option texts in their three forms (option pairs with any separators, short option texts, property
// texts): every name the text holds, and a few it may not, read through every reader.
#include <set>

#include "lib/IntList.h"
#include "lib/OptionText.h"
#include "lib/PropText.h"
#include "lib/ShortOption.h"
#include "tests/fuzz/FuzzSupport.h"

namespace qs::fuzz {

// Each of the text forms is seeded by its own writers. The values carry CR LF, quotes, the
// separators themselves, non-ASCII text and a control byte.
Seeds MakeSeeds()
{
    std::string option;
    lib::WriteOption(option, "name", "值");
    lib::WriteOption(option, "quoted", "a=b\r\nc");
    std::string list;
    lib::SetListOption(list, "TaskTag", "SD01");
    lib::SetListOption(list, "addprops", "a=1;b=2");
    std::string shortText;
    lib::PutOptRect(shortText, "rect", {1, 2, 3, 4});
    lib::PutOptExp(shortText, "cond", {"A1>0", "Nc1\x01>"});
    lib::PutOptLines(shortText, "lines", {"一", "two;three"});
    lib::PutOptList("list", {"x", "y"}, shortText);
    lib::PutOptInt(shortText, "n", -5);
    lib::PutOptBool(shortText, "b", true);
    std::string prop;
    lib::WritePropStr(prop, "caption", "标题\r\n\"q\"", "");
    lib::WritePropBool(prop, "visible", false, true);
    lib::WritePropInt(prop, "width", 120);
    lib::WritePropFloat(prop, "rate", 0.17);
    lib::WritePropStrings(prop, "items", {"a", "b"});
    lib::WritePropPoint(prop, "at", {3, 4});
    lib::WritePropExp(prop, "exp", {"B2*2", "compiled"});
    lib::TIntList ints;
    ints.Add(3);
    ints.Add(-1);
    lib::WritePropIntList(prop, "ints", ints);
    return {{"option", option}, {"list", list}, {"short", shortText}, {"prop", prop}};
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    const std::string_view text = fuzz::AsText(data, size);
    // These names are looked up whether or not the input holds them; the empty name is among them.
    std::set<std::string> names = {"name", "rect", "cond", "lines", "list", "caption", "ints", "exp", ""};
    // Each pair is a line separator and a name-value separator. Names found under any of them join
    // the set.
    const std::pair<const char*, const char*> separators[] = {{"\r\n", "="}, {";", "="}, {" ", "="}};
    for (const auto& [line, kv] : separators) {
        lib::TOptionPairReader reader(text, line, kv);
        lib::TOptionPair pair;
        // The loop stops after 200 pairs for each separator pair, which bounds the work and the
        // set's growth for one input.
        for (int i = 0; i < 200 && reader.Next(pair); ++i)
            names.insert(std::string(text.substr(pair.nameBegin, pair.nameEnd - pair.nameBegin)));
    }
    try {
        // Every name goes through every reader. n, b and lines are shared by the readers that fill
        // them.
        for (const std::string& name : names) {
            (void)lib::ReadOption(text, name);
            (void)lib::ReadOption(text, name, ";|=");
            (void)lib::ReadListOption(text, name);
            std::int32_t n = 0;
            bool b = false;
            (void)lib::FindListOptionInt(text, name, n);
            (void)lib::FindListOptionBool(text, name, b);
            (void)lib::GetOpt(text, name);
            // The default given here is 0.
            lib::GetOptInt(text, name, n, 0);
            std::uint8_t byte = 0;
            lib::GetOptByte(text, name, byte);
            lib::GetOptBool(text, name, b, false);
            lib::TRect rect{};
            lib::GetOptRect(text, name, rect);
            lib::TExp exp;
            lib::GetOptExp(text, name, exp);
            std::vector<std::string> lines;
            lib::GetOptLines(text, name, lines);
            // GetOptList takes the name first and the text last, the reverse of the calls around
            // it.
            lib::GetOptList(name, lines, text);
            (void)lib::ReadPropStr(text, name, "");
            (void)lib::ReadPropBool(text, name, false);
            (void)lib::ReadPropInt(text, name);
            (void)lib::ReadPropByte(text, name);
            (void)lib::ReadPropExp(text, name);
            lib::TIntList ints;
            lib::ReadPropIntList(text, name, ints);
            // The writes go to a copy, so every later name is still read from the untouched input.
            std::string changed(text);
            // WriteOption puts the name in, and TakeOption then takes it back out with CR LF and
            // "=" as the separators.
            lib::WriteOption(changed, name, "v");
            (void)lib::TakeOption(changed, name, "\r\n", "=");
        }
    } catch (const Exception&) {
    }
    return 0;
}
