#include "platform/d3d9/shader/program_form.h"

namespace platform::d3d9::shader {

Program::Program(std::unique_ptr<Translated> code) : code_(std::move(code)) {}
Program::~Program() = default;
const ProgramInfo& Program::info() const { return code_->info; }
void Program::run_vertices(const float (*)[4], VertexLanes&) const {}
void Program::run_pixels(const PixelContext&, PixelLanes&) const {}

CreateResult create_program(Kind, const DWORD*, size_t) {
  CreateResult result;
  result.error = "shader translation not built yet";
  return result;
}

}  // namespace platform::d3d9::shader
