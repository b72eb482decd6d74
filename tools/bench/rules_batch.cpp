// talvo-batch-rules: talvo-batch with recognition rules switched off, for
// measuring what a rule buys on the bench (score --disable-rule).
//
//   talvo-batch-rules [--disable-rule <rule>]... <talvo-batch options>

#include "RuleSwitches.h"

#include "batch/frame/Application.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const std::string prefix = "--disable-rule=";
        std::string name;
        if (word == "--disable-rule") {
            if (i + 1 >= argc) {
                std::cerr << "talvo-batch-rules: --disable-rule needs a value\n";
                return 64;
            }
            name = argv[++i];
        } else if (word.compare(0, prefix.size(), prefix) == 0) {
            name = word.substr(prefix.size());
        } else {
            rest.push_back(argv[i]);
            continue;
        }
        std::string error;
        if (!Bench::switchOffRule(name, error)) {
            std::cerr << "talvo-batch-rules: " << error << "\n";
            return 64;
        }
    }
    rest.push_back(nullptr);
    Talvo::Application::runProgram(static_cast<int>(rest.size()) - 1, rest.data());
}
