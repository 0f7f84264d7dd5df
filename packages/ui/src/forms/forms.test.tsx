import { act, cleanup, createEvent, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Segmented } from './choices';
import { Input, SearchField, Textarea } from './fields';
import { FileDrop, OtpInput, Slider, TagInput } from './special';
import { describedBy } from './state';

afterEach(cleanup);

const boxes = () => screen.getAllByRole('textbox') as HTMLInputElement[];

describe('describedBy', () => {
  it.each([
    ['error and hint', 'Requis', 'Aide', undefined, 'f-err'],
    ['hint only', undefined, 'Aide', undefined, 'f-hint'],
    ['neither', undefined, undefined, undefined, undefined],
    ['neither, caller ids', '', '', 'x y', 'x y'],
    ['hint and caller ids', undefined, 'Aide', 'x', 'f-hint x'],
  ])('%s', (_, error, hint, extra, expected) => {
    expect(describedBy('f', error, hint, extra)).toBe(expected);
  });

  it('an input with an error and a hint shows and names only the error', () => {
    render(<Input id="mail" label="Adresse" error="Adresse invalide" hint="Celle du compte" />);
    const input = screen.getByLabelText('Adresse');
    expect(input.getAttribute('aria-describedby')).toBe('mail-err');
    expect(input.getAttribute('aria-invalid')).toBe('true');
    expect(screen.queryByText('Celle du compte')).toBeNull();
  });
});

describe('controllable controls', () => {
  it('given a value and a change handler, a control never changes by itself', () => {
    const onChange = vi.fn();
    render(<SearchField value="nuit" onChange={onChange} />);
    const input = screen.getByRole('searchbox') as HTMLInputElement;
    fireEvent.change(input, { target: { value: 'nuits' } });
    expect(onChange).toHaveBeenCalledWith('nuits');
    expect(input.value).toBe('nuit');
  });

  it('given only a value, the value is where the own state starts', () => {
    render(<SearchField value="nuit" />);
    const input = screen.getByRole('searchbox') as HTMLInputElement;
    fireEvent.change(input, { target: { value: 'nuits' } });
    expect(input.value).toBe('nuits');
  });

  it('Textarea with max 200 counts from 0 and stops at 200', () => {
    render(<Textarea label="Résumé" max={200} />);
    expect(screen.getByText('0 / 200')).toBeTruthy();
    const area = screen.getByLabelText('Résumé') as HTMLTextAreaElement;
    expect(area.maxLength).toBe(200);
    fireEvent.change(area, { target: { value: 'abc' } });
    expect(screen.getByText('3 / 200')).toBeTruthy();
  });

  it('Slider steps from the value shown while the stored one comes back late, and shows a value from elsewhere at once', () => {
    const asked: number[] = [];
    const view = render(<Slider label="Taille" min={10} max={40} value={20} onChange={(next) => asked.push(next)} />);
    const slider = view.getByRole('slider') as HTMLInputElement;
    // Three quick steps, the store not answering yet: each from the one before.
    for (const next of [21, 22, 23]) {
      fireEvent.change(slider, { target: { value: String(Number(slider.value) + 1) } });
      expect(slider.value).toBe(String(next));
    }
    expect(asked).toEqual([21, 22, 23]);
    // The store's answers arrive one by one: the last step stays shown.
    view.rerender(<Slider label="Taille" min={10} max={40} value={21} onChange={(next) => asked.push(next)} />);
    expect(slider.value).toBe('23');
    view.rerender(<Slider label="Taille" min={10} max={40} value={23} onChange={(next) => asked.push(next)} />);
    expect(slider.value).toBe('23');
    // Another device's value, never asked here, shows at once.
    view.rerender(<Slider label="Taille" min={10} max={40} value={30} onChange={(next) => asked.push(next)} />);
    expect(slider.value).toBe('30');
  });

  it('Slider with min equal to max fills nothing', () => {
    const { container } = render(<Slider label="Taille" min={10} max={10} value={10} />);
    expect((container.querySelector('.om-slider') as HTMLElement).style.getPropertyValue('--p')).toBe('0%');
  });
});

describe('OtpInput', () => {
  it('a paste with spaces and dashes around six digits fills every box', () => {
    const onComplete = vi.fn();
    render(<OtpInput onComplete={onComplete} />);
    const paste = createEvent.paste(boxes()[0]!, { clipboardData: { getData: () => ' 12-34 56 ' } });
    fireEvent(boxes()[0]!, paste);
    expect(paste.defaultPrevented).toBe(true);
    expect(boxes().map((box) => box.value)).toEqual(['1', '2', '3', '4', '5', '6']);
    expect(onComplete).toHaveBeenCalledExactlyOnceWith('123456');
    expect(document.activeElement).toBe(boxes()[5]);
  });

  it('typing six digits completes once and moves along', () => {
    const onComplete = vi.fn();
    const onChange = vi.fn();
    render(<OtpInput onComplete={onComplete} onChange={onChange} />);
    act(() => boxes()[0]!.focus());
    for (const key of '482913') fireEvent.keyDown(document.activeElement!, { key });
    expect(onChange).toHaveBeenLastCalledWith('482913');
    expect(onComplete).toHaveBeenCalledExactlyOnceWith('482913');
  });

  it('Backspace in an empty box empties the previous one and moves there', () => {
    render(<OtpInput />);
    act(() => boxes()[0]!.focus());
    fireEvent.keyDown(boxes()[0]!, { key: '1' });
    fireEvent.keyDown(boxes()[1]!, { key: '2' });
    expect(document.activeElement).toBe(boxes()[2]);
    fireEvent.keyDown(boxes()[2]!, { key: 'Backspace' });
    expect(boxes().map((box) => box.value)).toEqual(['1', '', '', '', '', '']);
    expect(document.activeElement).toBe(boxes()[1]);
  });

  it('emptying a middle box reports one digit fewer while the boxes keep their places', () => {
    const onChange = vi.fn();
    render(<OtpInput onChange={onChange} />);
    fireEvent.paste(boxes()[0]!, { clipboardData: { getData: () => '123456' } });
    fireEvent.keyDown(boxes()[1]!, { key: 'Backspace' });
    expect(onChange).toHaveBeenLastCalledWith('13456');
    expect(boxes().map((box) => box.value)).toEqual(['1', '', '3', '4', '5', '6']);
  });

  it('content without a digit changes nothing; a controlled code shows the value', () => {
    const onChange = vi.fn();
    render(<OtpInput value="12" onChange={onChange} length={4} />);
    fireEvent.change(boxes()[2]!, { target: { value: 'a' } });
    fireEvent.paste(boxes()[2]!, { clipboardData: { getData: () => 'abc' } });
    expect(onChange).not.toHaveBeenCalled();
    expect(boxes().map((box) => box.value)).toEqual(['1', '2', '', '']);
  });
});

describe('TagInput', () => {
  it('adds trimmed new tags, refuses blanks and duplicates, and always clears the draft', () => {
    const onChange = vi.fn();
    render(<TagInput label="Mots-clés" onChange={onChange} />);
    // The field's label names the input, as a screen reader announces it.
    const input = screen.getByRole('textbox', { name: 'Mots-clés' }) as HTMLInputElement;
    for (const draft of ['  nuit ', '   ', 'nuit', 'mer']) {
      fireEvent.change(input, { target: { value: draft } });
      fireEvent.keyDown(input, { key: 'Enter' });
      expect(input.value).toBe('');
    }
    expect(onChange.mock.calls).toEqual([[['nuit']], [['nuit', 'mer']]]);
    fireEvent.keyDown(input, { key: 'Backspace' });
    expect(onChange).toHaveBeenLastCalledWith(['nuit']);
  });

  it('a remove button takes out every equal entry and gives the focus back', () => {
    const onChange = vi.fn();
    render(<TagInput tags={['a', 'b', 'a']} onChange={onChange} />);
    fireEvent.click(screen.getAllByRole('button', { name: 'Retirer a' })[0]!);
    expect(onChange).toHaveBeenCalledWith(['b']);
    expect(document.activeElement).toBe(screen.getByRole('textbox'));
  });
});

describe('FileDrop', () => {
  const files = ['a.pdf', 'b.pdf', 'c.pdf'].map((name) => new File(['x'], name));

  it('keeps the highlight while the pointer crosses children, until it leaves the zone', () => {
    const { container } = render(<FileDrop />);
    const zone = container.querySelector('.om-drop')!;
    const child = zone.querySelector('p')!;
    fireEvent.dragEnter(zone);
    fireEvent.dragEnter(child);
    fireEvent.dragLeave(zone);
    expect(zone.className).toContain('om-drop--over');
    fireEvent.dragLeave(child);
    expect(zone.className).not.toContain('om-drop--over');
  });

  it('without multiple, a drop of three files reports the first', () => {
    const onFiles = vi.fn();
    const { container } = render(<FileDrop multiple={false} onFiles={onFiles} />);
    fireEvent.drop(container.querySelector('.om-drop')!, { dataTransfer: { files } });
    expect(onFiles).toHaveBeenCalledExactlyOnceWith([files[0]]);
  });

  it('picking the same file twice reports it twice', () => {
    const onFiles = vi.fn();
    const { container } = render(<FileDrop onFiles={onFiles} />);
    const picker = container.querySelector('input[type=file]') as HTMLInputElement;
    for (let i = 0; i < 2; i += 1) {
      fireEvent.change(picker, { target: { files: [files[1]] } });
      expect(picker.value).toBe('');
    }
    expect(onFiles.mock.calls).toEqual([[[files[1]]], [[files[1]]]]);
  });

  it('reports nothing while disabled', () => {
    const onFiles = vi.fn();
    const { container } = render(<FileDrop disabled onFiles={onFiles} />);
    fireEvent.drop(container.querySelector('.om-drop')!, { dataTransfer: { files } });
    expect(onFiles).not.toHaveBeenCalled();
  });
});

describe('Segmented', () => {
  const items = [{ id: 'grid', label: 'Grille' }, { id: 'list', label: 'Liste' }, { id: 'tl', icon: 'calendar' as const, title: 'Frise' }];

  it.each([
    ['ArrowLeft', 'tl'],
    ['End', 'tl'],
    ['ArrowRight', 'list'],
    ['Home', 'grid'],
  ])('%s from the first item selects %s', (key, id) => {
    const onChange = vi.fn();
    render(<Segmented items={items} label="Vue" onChange={onChange} />);
    fireEvent.keyDown(screen.getAllByRole('radio')[0]!, { key });
    expect(onChange).toHaveBeenCalledWith(id);
    const chosen = screen.getAllByRole('radio').find((radio) => radio.getAttribute('aria-checked') === 'true');
    expect(document.activeElement).toBe(chosen);
  });

  it('an item without a label is named by its title; one item is in the tab order', () => {
    render(<Segmented items={items} value="list" label="Vue" />);
    expect(screen.getByRole('radio', { name: 'Frise' })).toBeTruthy();
    expect(screen.getAllByRole('radio').map((radio) => radio.tabIndex)).toEqual([-1, 0, -1]);
  });
});

it('an empty date field is marked empty (the window would show today as if chosen); a dated or other field is not', () => {
  const { container } = render(
    <>
      <Input label="Échéance" type="date" value="" onChange={() => undefined} />
      <Input label="Le" type="date" value="2026-12-24" onChange={() => undefined} />
      <Input label="Titre" value="" onChange={() => undefined} />
    </>,
  );
  const inputs = [...container.querySelectorAll('input')];
  expect(inputs.map((input) => input.hasAttribute('data-empty'))).toEqual([true, false, false]);
});
