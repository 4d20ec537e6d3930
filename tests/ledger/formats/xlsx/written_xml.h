#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::testing {

// What holds of every package the ledger writes, whatever its input: each XML part (.xml, .rels)
// that the run rewrote or added is well-formed, namespace-valid XML (read by expat with
// namespace processing, which refuses an undeclared prefix) wherever the input's part of that
// name was, and always when the input had none. Without GoogleTest: the odd packages' tests and
// the workbook fuzz target check it alike.
//
// The parts of `output` that break it, each as its name, what is wrong and the text around the
// fault; an `output` that cannot be read as a package breaks it too. A part the input has but
// that cannot be read is not known to have been well-formed, and an input whose directory
// cannot be read tells nothing of which parts are new: nothing is asked of those.
std::vector<std::string> BrokenRewrittenXml(std::string_view input, std::string_view output);

// Why `xml` is not well-formed, namespace-valid XML, with the line and the text around the
// fault; empty when it is.
std::string XmlProblem(const std::string& xml);

}  // namespace quorvane::testing
