// Importing a portrait or an image field's file: the type is checked here,
// before any byte is read or sent.
import { useT } from '@ombrail/i18n/react';
import { Button } from '@ombrail/ui';
import { useCallback, useRef, useState, type ChangeEvent } from 'react';
import type { UploadFile } from '../../lib/organisation';
import { useAssets } from '../../lib/hooks';
import { IMAGE_TYPES } from './model';

export interface ImportState {
  busy: boolean;
  error: string;
}

export function useImageImport(projectId: string, kind: 'image' | 'portrait', onImported: (assetId: string) => void) {
  const t = useT();
  const assets = useAssets();
  const [state, setState] = useState<ImportState>({ busy: false, error: '' });
  const done = useRef(onImported);
  done.current = onImported;
  const importFile = useCallback(
    async (file: UploadFile) => {
      if (!IMAGE_TYPES.includes(file.type)) {
        setState({ busy: false, error: t('world.portrait.invalid') });
        return;
      }
      setState({ busy: true, error: '' });
      let assetId: string;
      try {
        assetId = await assets.upload(projectId, file, kind);
      } catch {
        setState({ busy: false, error: t('world.portrait.failed') });
        return;
      }
      setState({ busy: false, error: '' });
      done.current(assetId);
    },
    [assets, projectId, kind, t],
  );
  return { ...state, importFile };
}

export interface ImageButtonProps {
  label: string;
  busy: boolean;
  onFile: (file: File) => void;
  variant?: 'secondary' | 'ghost';
}

export function ImageButton({ label, busy, onFile, variant = 'secondary' }: ImageButtonProps) {
  const t = useT();
  const input = useRef<HTMLInputElement>(null);
  const chosen = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    // Emptied, so that choosing the same file again is a change too.
    event.target.value = '';
    if (file) onFile(file);
  };
  return (
    <>
      <Button size="sm" variant={variant} icon="upload" loading={busy} disabled={busy} onClick={() => input.current?.click()}>
        {busy ? t('world.portrait.uploading') : label}
      </Button>
      <input ref={input} type="file" accept={IMAGE_TYPES.join(',')} hidden tabIndex={-1} onChange={chosen} />
    </>
  );
}
