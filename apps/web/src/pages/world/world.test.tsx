import { ProjectWorld } from '@ombrail/core';
import { createTranslator } from '@ombrail/i18n';
import { I18nProvider } from '@ombrail/i18n/react';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { ImageButton, useImageImport } from './images';
import { RelationForm } from './RelationForm';
import { TemplatesDialog } from './TemplatesDialog';

const upload = vi.fn(async () => 'asset-1');
vi.mock('../../lib/hooks', async (actual) => ({
  ...(await actual<typeof import('../../lib/hooks')>()),
  useAssets: () => ({ upload, captureWeb: vi.fn() }),
}));

const fr = createTranslator('fr').t;
// The catalogue's French spacing (no-break spaces) as the queries read the page: one plain space.
const t: typeof fr = (key, values) => fr(key, values).replace(/\s+/g, ' ');
afterEach(() => {
  cleanup();
  upload.mockClear();
});

function showTemplates(world: ProjectWorld, initialId?: string) {
  let version = 0;
  const draw = () => <TemplatesDialog world={world} version={++version} initialId={initialId} onClose={() => undefined} />;
  const view = render(<I18nProvider locale="fr">{draw()}</I18nProvider>);
  world.doc.on('update', () => view.rerender(<I18nProvider locale="fr">{draw()}</I18nProvider>));
  return view;
}

describe('templates dialog', () => {
  it('keeps a field’s choices across list → text → list', () => {
    const world = new ProjectWorld(new Y.Doc());
    const id = world.addTemplate({ name: 'Arme', icon: 'box', fields: [{ label: 'Métal', kind: 'list', options: ['fer', 'or'] }] });
    showTemplates(world, id);
    const kind = () => screen.getByLabelText(t('world.templates.fieldKind')) as HTMLSelectElement;
    act(() => void fireEvent.change(kind(), { target: { value: 'text' } }));
    expect(screen.queryByLabelText(t('world.templates.options'))).toBeNull();
    act(() => void fireEvent.change(kind(), { target: { value: 'list' } }));
    expect((screen.getByLabelText(t('world.templates.options')) as HTMLInputElement).value).toBe('fer, or');
    expect(world.template(id)!.fields[0]).toMatchObject({ kind: 'list', options: ['fer', 'or'] });
  });

  it('refuses to delete a built-in template, or one used only by trashed sheets; deletes a free one', () => {
    const world = new ProjectWorld(new Y.Doc());
    world.ensureDefaultTemplates('fr');
    const used = world.addTemplate({ name: 'Navire', icon: 'map', fields: [] });
    world.trashEntity(world.addEntity({ templateId: used, name: 'La Belle' }));
    const free = world.addTemplate({ name: 'Rumeur', icon: 'tag', fields: [] });
    showTemplates(world, world.templates()[0]!.id);
    const remove = () => screen.getByRole('button', { name: t('world.templates.delete') }) as HTMLButtonElement;
    expect(remove().disabled).toBe(true);
    screen.getByText(t('world.templates.builtin'));

    const chips = within(screen.getByRole('list', { name: t('world.templates.list') }));
    act(() => void fireEvent.click(chips.getByRole('button', { name: 'Navire' })));
    expect(remove().disabled).toBe(true);
    screen.getByText(t('world.templates.inUse', { n: 1 }));

    act(() => void fireEvent.click(chips.getByRole('button', { name: 'Rumeur' })));
    act(() => void fireEvent.click(remove()));
    expect(world.template(free)).toBeUndefined();
    screen.getByText(t('world.templates.deleted', { name: 'Rumeur' }));
  });
});

function Importer({ onImported }: { onImported: (id: string) => void }) {
  const image = useImageImport('p1', 'portrait', onImported);
  return (
    <>
      <ImageButton label="Importer" busy={image.busy} onFile={(file) => void image.importFile(file)} />
      {image.error !== '' && <p role="alert">{image.error}</p>}
    </>
  );
}

describe('image import', () => {
  const choose = async (file: File) => {
    const input = document.querySelector('input[type=file]') as HTMLInputElement;
    Object.defineProperty(input, 'files', { value: [file], configurable: true });
    await act(async () => void fireEvent.change(input));
  };

  it('refuses an SVG portrait before any upload; sends a PNG and hands back its asset', async () => {
    const imported = vi.fn();
    render(
      <I18nProvider locale="fr">
        <Importer onImported={imported} />
      </I18nProvider>,
    );
    await choose(new File(['<svg/>'], 'x.svg', { type: 'image/svg+xml' }));
    expect(screen.getByRole('alert').textContent).toBe(fr('world.portrait.invalid'));
    expect(upload).not.toHaveBeenCalled();

    await choose(new File([new Uint8Array([137, 80])], 'x.png', { type: 'image/png' }));
    expect(upload).toHaveBeenCalledWith('p1', expect.objectContaining({ type: 'image/png' }), 'portrait');
    expect(imported).toHaveBeenCalledWith('asset-1');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('says the upload failed and hands back nothing', async () => {
    upload.mockRejectedValueOnce(new Error('offline'));
    const imported = vi.fn();
    render(
      <I18nProvider locale="fr">
        <Importer onImported={imported} />
      </I18nProvider>,
    );
    await choose(new File([new Uint8Array([1])], 'x.webp', { type: 'image/webp' }));
    expect(screen.getByRole('alert').textContent).toBe(fr('world.portrait.failed'));
    expect(imported).not.toHaveBeenCalled();
  });
});

describe('relation form', () => {
  it('adds with the trimmed label, empties it and keeps the chosen sheet', () => {
    const world = new ProjectWorld(new Y.Doc());
    world.ensureDefaultTemplates('fr');
    const templateId = world.templates()[0]!.id;
    for (const name of ['Anne', 'Marc']) world.addEntity({ templateId, name });
    const onAdd = vi.fn();
    render(
      <I18nProvider locale="fr">
        <RelationForm choices={world.entities()} onAdd={onAdd} />
      </I18nProvider>,
    );
    const marc = world.entities().find((entity) => entity.name === 'Marc')!.id;
    const target = screen.getByLabelText(t('world.relations.target')) as HTMLSelectElement;
    const label = screen.getByLabelText(t('world.relations.label')) as HTMLInputElement;
    fireEvent.change(target, { target: { value: marc } });
    fireEvent.change(label, { target: { value: '  frère de ' } });
    fireEvent.click(screen.getByRole('button', { name: t('world.relations.submit') }));
    expect(onAdd).toHaveBeenCalledWith(marc, 'frère de');
    expect(label.value).toBe('');
    expect(target.value).toBe(marc);
  });

  it('says there is nobody to link when no other sheet is outside the trash', () => {
    render(
      <I18nProvider locale="fr">
        <RelationForm choices={[]} onAdd={vi.fn()} />
      </I18nProvider>,
    );
    screen.getByText(t('world.relations.none'));
  });
});
