#include "documents/uEditAppIntfs.h"

#include "documents/frmEditor.h"

// The registry exists from program start, before any window.
std::shared_ptr<IDocumentFactory> DocumentFactory = MakeEditorFactory();
std::shared_ptr<IDocument> ActiveDocument;
std::shared_ptr<IEditActions> ActiveEditActions;
std::shared_ptr<IFileActions> ActiveFileActions;
std::shared_ptr<ISearchActions> ActiveSearchActions;
