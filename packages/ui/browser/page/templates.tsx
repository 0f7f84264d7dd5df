import {
  AuthLayout,
  BarChart,
  Button,
  Checkbox,
  FileDrop,
  Input,
  LineChart,
  Meter,
  MobileTopBar,
  OptionCard,
  OtpInput,
  PasswordInput,
  ProjectTopBar,
  SearchField,
  Segmented,
  Select,
  Slider,
  StatCard,
  StreakCalendar,
  Switch,
  TagInput,
  Textarea,
} from '../../src';

const DAYS = Array.from({ length: 30 }, (_, i) => `${i + 1} nov.`);
const WORDS = DAYS.map((_, i) => Math.round(600 + 500 * Math.sin(i / 3) + (i % 4) * 120));

/** The sign-in template with a form in its card. */
export function AuthGallery() {
  return (
    <AuthLayout termsHref="#terms" privacyHref="#privacy">
      <h1 className="om-h2">Se connecter</h1>
      <Input label="Adresse électronique" type="email" icon="mail" hint="Celle de votre compte" />
      <PasswordInput label="Mot de passe" error="Mot de passe incorrect" />
      <OtpInput />
      <Button block size="lg">
        Continuer
      </Button>
    </AuthLayout>
  );
}

/** Top bars, statistics and form controls inside one root. */
export function ScreenGallery() {
  return (
    <div className="om-root">
      <MobileTopBar title="Les Ombres" sub="Chapitre 3 · Scène 2" actions={<Button variant="ghost" size="sm" icon="more-horizontal" aria-label="Plus" />} />
      <ProjectTopBar
        crumbs={[{ label: 'Les Ombres', href: '#p' }, { label: 'Partie I', href: '#c' }, 'Le port']}
        sync="offline"
        people={[{ name: 'Ana Lima', online: true, color: 'presence-1' }, { name: 'Ben Ode', online: true, color: 'presence-2' }]}
        binderOpen
        actions={<Button size="sm">Partager</Button>}
      />
      <div className="om-wrap">
        <div className="om-kpis">
          <StatCard label="Mots ce mois" value="18 240" delta={12} icon="feather" brand />
          <StatCard label="Séances" value="22" delta={-4} icon="timer" />
          <StatCard label="Série" value="9 jours" hint="Record : 21 jours" icon="flame" />
          <StatCard label="Scènes finies" value="14" icon="check-check" />
        </div>
        <div className="om-stats-grid">
          <LineChart title="Mots par jour" labels={DAYS} series={[{ name: 'Ce mois', data: WORDS }, { name: 'Mois dernier', data: WORDS.map((v) => v * 0.7) }, { name: 'Objectif', data: DAYS.map(() => 800) }]} />
          <BarChart title="Mots par jour" labels={DAYS} data={WORDS} goal={1000} />
        </div>
        <div className="om-stats-grid">
          <StreakCalendar days={Array.from({ length: 120 }, (_, i) => (i * 7) % 5)} />
          <div className="om-stack">
            <Meter label="Partie I" value={42} display="42 %" />
            <Meter label="Partie II" value={12} tone="warning" display="12 %" />
          </div>
        </div>
        <div className="om-form-grid">
          <Select label="Police" options={['Literata', 'Inter']} />
          <SearchField />
          <Textarea label="Résumé" max={200} serif optional />
          <TagInput tags={['nuit', 'port']} />
          <Slider label="Largeur de colonne" min={560} max={800} value={680} unit="px" />
          <Segmented label="Vue" items={[{ id: 'grid', label: 'Grille', icon: 'layout-grid' }, { id: 'list', label: 'Liste', icon: 'list' }]} />
          <Checkbox label="Typographie française" description="Espaces fines avant : ; ! ?" defaultChecked />
          <Switch label="Mode machine à écrire" />
          <OptionCard name="kind" value="novel" title="Roman" description="Parties, chapitres et scènes" icon="book-open" checked />
          <OptionCard name="kind" value="stories" title="Nouvelles" description="Un recueil de textes courts" icon="files" />
        </div>
        <FileDrop />
      </div>
    </div>
  );
}

/** The shell's classes with stand-in content: the three layouts by width. */
export function ShellGallery() {
  return (
    <div className="om-root">
      <div className="om-app om-app--binder om-app--inspector">
        <nav className="om-rail">
          <a className="om-rail-logo" href="#">
            O
          </a>
          <a className="om-rail-a" href="#" aria-current="page">
            Écrire
          </a>
          <a className="om-rail-a" href="#">
            Plan
          </a>
        </nav>
        <aside className="om-app-binder">
          <div className="om-binder">
            <div className="om-binder-head">
              <span className="om-binder-project">Les Ombres</span>
            </div>
            <ul className="om-tree">
              <li className="om-bnode om-bnode--part">
                <span className="om-bnode-title">Partie I</span>
              </li>
              <li className="om-bnode om-bnode--active">
                <span className="om-bnode-title">Le port, au petit matin quand la brume se lève</span>
                <span className="om-bnode-count">1 204</span>
              </li>
            </ul>
          </div>
        </aside>
        <main className="om-app-main">
          <div className="om-app-mtop">
            <MobileTopBar title="Le port" />
          </div>
          <div className="om-app-ptop">
            <ProjectTopBar crumbs={['Les Ombres', 'Le port']} />
          </div>
          <div className="om-app-content">
            <div className="om-ms">
              <h2 className="om-ms-scene">Le port</h2>
              <p>La brume tenait encore les quais quand Anna descendit vers l’eau, son carnet serré contre elle.</p>
              <p>Personne ne l’attendait ; c’était précisément ce qu’elle avait voulu.</p>
            </div>
          </div>
          <div className="om-statusbar">1 204 mots</div>
        </main>
        <aside className="om-app-inspector">
          <div className="om-inspector">
            <div className="om-inspector-body">Inspecteur</div>
          </div>
        </aside>
        <nav className="om-tabbar">
          <a className="om-tab-item" href="#" aria-current="page">
            Écrire
          </a>
          <a className="om-tab-item" href="#">
            Plan
          </a>
        </nav>
      </div>
    </div>
  );
}
