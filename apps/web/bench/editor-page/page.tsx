// The benchmark's page in Chromium: the measures of editor-bench on the window.
import '@ombrail/tokens/tokens.css';
import '@ombrail/ui/ombrail.css';
import { createEditorBench, type EditorBench } from './editor-bench';

declare global {
  interface Window {
    editorBench: EditorBench;
  }
}
window.editorBench = createEditorBench(document.getElementById('root')!, document.getElementById('bare')!);
