// The builds of a stage's kernels as a test meets them: the list checked against the rule the
// stage's pick relies on, and the builds that may run at this process's kernel level.
//
// A Build is one of the stages' build structs: a `name`, the `level` it needs, its kernels.
// For suites that link the stage's library (and so common/).
#ifndef QUILLFEN_TESTS_SUPPORT_KERNEL_BUILDS_H_
#define QUILLFEN_TESTS_SUPPORT_KERNEL_BUILDS_H_

#include <span>
#include <string>
#include <vector>

#include "common/kernel_level.h"

namespace quillfen {

namespace qf_test {

// What breaks PickKernelBuild's rule in `builds` (not empty, ascending levels, the first at
// the baseline), or "" when nothing does.
template <typename Build>
std::string KernelOrderProblem(std::span<const Build> builds) {
  if (builds.empty()) return "no build";
  if (builds.front().level != KernelLevel::kSse2) {
    return std::string("the first build, ") + builds.front().name + ", needs " +
           KernelLevelName(builds.front().level);
  }
  for (std::size_t i = 1; i < builds.size(); ++i) {
    if (builds[i].level < builds[i - 1].level) {
      return std::string(builds[i].name) + " (" + KernelLevelName(builds[i].level) + ") follows " +
             builds[i - 1].name + " (" + KernelLevelName(builds[i - 1].level) + ")";
    }
  }
  return "";
}

// The builds whose level is at most ActiveKernelLevel(), in their order: every build this
// library carries that the processor runs and QUILLFEN_KERNELS allows.
template <typename Build>
std::vector<Build> RunnableBuilds(std::span<const Build> builds) {
  std::vector<Build> runnable;
  for (const Build& build : builds) {
    if (build.level <= ActiveKernelLevel()) runnable.push_back(build);
  }
  return runnable;
}

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_KERNEL_BUILDS_H_
