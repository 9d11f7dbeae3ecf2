// The table as GoogleTest cases, each on a fresh home: the adapter linked in decides which.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "contract.h"

// GoogleTest names a failing case by its parameter.
void PrintTo(const ContractCase& contractCase, std::ostream* out) {
  *out << contractCase.name;
}

namespace {

class Contract : public testing::TestWithParam<ContractCase> {};

TEST_P(Contract, Holds) {
  const std::unique_ptr<ContractHome> home = openContractHome();
  CaseReport report;
  GetParam().run(*home, report);
  if (!report.skipped.empty()) {
    GTEST_SKIP() << report.skipped;
  }
  for (const std::string& failure : report.failures) {
    ADD_FAILURE() << failure;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Contract,
                         testing::ValuesIn(contractCases().begin(), contractCases().end()),
                         [](const testing::TestParamInfo<ContractCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
