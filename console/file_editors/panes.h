#pragma once
// The panes of the file-test editors library: the eight file and folder test editors and the
// file tests' poll properties.

namespace tavrel::console {

class PaneRegistry;

void registerFileEditorPanes(PaneRegistry &registry);

} // namespace tavrel::console
