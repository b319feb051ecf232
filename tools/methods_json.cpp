// sortbench-methods [FILE]: writes the method table as JSON to FILE or standard output, the file
// the report tool, the Python module and the pages read (tools/sortbench_report/methods.json), so
// that their lists of methods come from the program's. The build writes build/methods.json with it,
// and a test compares that with the committed copy.
#include <cstdio>

#include "SortHarness.h"
#include "Trace.h"

namespace {

// text as a JSON string; the table holds no character that needs more than a backslash.
void WriteString(std::FILE* out, const char* text) {
  std::fputc('"', out);
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '"' || *c == '\\') {
      std::fputc('\\', out);
    }
    std::fputc(*c, out);
  }
  std::fputc('"', out);
}

void WriteField(std::FILE* out, const char* name, const char* value) {
  std::fprintf(out, "\"%s\": ", name);
  WriteString(out, value);
  std::fputs(", ", out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: sortbench-methods [FILE]\n");
    return 2;
  }
  std::FILE* out = argc == 2 ? std::fopen(argv[1], "w") : stdout;
  if (out == nullptr) {
    std::fprintf(stderr, "sortbench-methods: cannot open %s\n", argv[1]);
    return 1;
  }
  std::fputs("{\n  \"methods\": [\n", out);
  for (int k = 0; k < kMethodCount; ++k) {
    const MethodFacts& facts = kMethodFacts[k];
    const TracedMethod* traced = FindTracedMethod(facts.code);
    std::fputs("    {", out);
    WriteField(out, "code", facts.code);
    WriteField(out, "label", facts.label);
    WriteField(out, "title", kMethods[k].title);
    WriteField(out, "name", facts.name);
    WriteField(out, "routine", facts.routine);
    std::fprintf(out, "\"storage\": %s, \"rules\": [", facts.storage ? "true" : "false");
    for (int r = 0; r < traced->ruleCount; ++r) {
      std::fputs(r == 0 ? "" : ", ", out);
      WriteString(out, TraceRuleName(traced->rules[r]));
    }
    std::fputs(k + 1 < kMethodCount ? "]},\n" : "]}\n", out);
  }
  std::fputs("  ]\n}\n", out);
  if (std::fflush(out) != 0 || std::ferror(out) != 0 || (out != stdout && std::fclose(out) != 0)) {
    std::fprintf(stderr, "sortbench-methods: cannot write the table\n");
    return 1;
  }
  return 0;
}
